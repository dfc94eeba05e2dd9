// HKEY values: the predefined hives, and handles of opened keys in a table of their own.
#include "registry_store.h"

#include <mutex>
#include <unordered_map>

namespace velm::win32::registry {
namespace {

struct KeyTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, KeyId> keys;
    // Handle values run 0x1000, 0x1004 and so on. The counter only moves up, so a closed handle's
    // value is not handed to the next key.
    uintptr_t next = 0x1000;
};

KeyTable& table() {
    static auto* t = new KeyTable; // outlives static destructors that still close keys
    return *t;
}

bool predefined_hive(HKEY hkey, detail::Hive* hive) {
    if (hkey == HKEY_LOCAL_MACHINE)
        *hive = detail::Hive::LocalMachine;
    else if (hkey == HKEY_CURRENT_USER)
        *hive = detail::Hive::CurrentUser;
    else if (hkey == HKEY_USERS)
        *hive = detail::Hive::Users;
    else if (hkey == HKEY_CLASSES_ROOT)
        *hive = detail::Hive::ClassesRoot;
    else
        return false;
    return true;
}

} // namespace

namespace detail {

HKEY insert_hkey(KeyId key) {
    auto& t = table();
    std::lock_guard guard(t.lock);
    uintptr_t value = t.next;
    t.next += 4;
    t.keys.emplace(value, key);
    return reinterpret_cast<HKEY>(value);
}

// False means the handle was not in the table, for example because it was removed before.
bool remove_hkey(HKEY hkey) {
    auto& t = table();
    std::lock_guard guard(t.lock);
    return t.keys.erase(reinterpret_cast<uintptr_t>(hkey)) != 0;
}

} // namespace detail

LONG key_of(HKEY hkey, KeyId* key) {
    detail::Hive hive{};
    // Predefined handles are resolved before the table's lock is taken: hive_key runs a database
    // transaction, and other threads need not wait for it to use the table.
    if (predefined_hive(hkey, &hive))
        return detail::hive_key(hive, key);
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.keys.find(reinterpret_cast<uintptr_t>(hkey));
    // The table maps to a key's id and does not look at the database, so a handle can outlive its
    // key; the store's operations then report ERROR_KEY_DELETED.
    if (it == t.keys.end())
        return ERROR_INVALID_HANDLE;
    *key = it->second;
    return ERROR_SUCCESS;
}

} // namespace velm::win32::registry

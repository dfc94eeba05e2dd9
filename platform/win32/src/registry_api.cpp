// The Reg*W functions over the registry store.
#include "winreg.h"

#include "registry_store.h"
#include "velm/win32/text.h"

#include <cstring>

using namespace velm::win32;
using namespace velm::win32::registry;

namespace velm::win32::registry::detail {

// *size comes in as the room and goes out as the size needed, even when the data does not fit, so
// a caller can ask with null data, allocate and call again. A 6-byte value with room 4 sets *size
// to 6, copies nothing and returns ERROR_MORE_DATA.
LONG copy_data(const std::vector<BYTE>& value, LPBYTE data, LPDWORD size) {
    if (!size)
        return ERROR_SUCCESS;
    // Kept before the next statement overwrites it with the value's size.
    DWORD room = *size;
    *size = DWORD(value.size());
    if (!data)
        return ERROR_SUCCESS;
    if (room < value.size())
        return ERROR_MORE_DATA;
    if (!value.empty())
        std::memcpy(data, value.data(), value.size());
    return ERROR_SUCCESS;
}

// Counts characters, not bytes: *chars must include the terminator on entry and excludes it on
// return. "Run" needs 4 and gives back 3. Unlike in copy_data, *chars is left as it was when the
// room is too small, so the caller does not learn the size needed.
LONG copy_name(std::u16string_view name, LPWSTR buffer, LPDWORD chars) {
    if (!buffer || !chars)
        return ERROR_INVALID_PARAMETER;
    if (*chars < name.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
    buffer[name.size()] = 0;
    *chars = DWORD(name.size());
    return ERROR_SUCCESS;
}

LONG open_relative(HKEY hkey, LPCWSTR subkey, KeyId* key) {
    KeyId base = 0;
    LONG result = key_of(hkey, &base);
    return result == ERROR_SUCCESS ? open_subkey(base, wview(subkey), key) : result;
}

} // namespace velm::win32::registry::detail

namespace {

// Makes a handle only on success. The callers set *out to null beforehand, so after a failure it
// holds null and not an old handle.
LSTATUS hand_out(LSTATUS result, KeyId key, PHKEY out) {
    if (result == ERROR_SUCCESS)
        *out = detail::insert_hkey(key);
    return result;
}

} // namespace

LSTATUS WINAPI RegOpenCurrentUser(REGSAM, PHKEY phkResult) {
    // The result is a new handle from hand_out, not the predefined one, so the caller closes it
    // like any other.
    return RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, 0, phkResult);
}

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    KeyId key = 0;
    LSTATUS result = detail::open_relative(hKey, lpSubKey, &key);
    return hand_out(result, key, phkResult);
}

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM,
                               const LPSECURITY_ATTRIBUTES, PHKEY phkResult,
                               LPDWORD lpdwDisposition) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    // Checked before the handle is looked up, so this error comes first even when hKey is invalid
    // too.
    if (lpSubKey && lpSubKey[0] == u'\\')
        return ERROR_BAD_PATHNAME;
    KeyId base = 0;
    KeyId key = 0;
    bool created = false;
    LSTATUS result = key_of(hKey, &base);
    if (result == ERROR_SUCCESS)
        result = create_subkey(base, wview(lpSubKey), &key, &created);
    // Written only on success; after a failure the caller's variable is unchanged.
    if (result == ERROR_SUCCESS && lpdwDisposition)
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return hand_out(result, key, phkResult);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    KeyId key = 0;
    // Tried first, because key_of accepts opened handles as well and could not tell which ones
    // have to be removed.
    if (detail::remove_hkey(hKey))
        return ERROR_SUCCESS;
    // Closing a predefined hive is allowed and does nothing.
    return key_of(hKey, &key) == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS WINAPI RegFlushKey(HKEY hKey) {
    KeyId key = 0;
    // Starts no write of its own: the result only tells whether the handle is valid.
    return key_of(hKey, &key);
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData) {
    // Data without a size is refused here because copy_data would take the missing size as nothing
    // asked for and report success without copying.
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    KeyId key = 0;
    Value value;
    LSTATUS result = key_of(hKey, &key);
    if (result == ERROR_SUCCESS)
        result = query_value(key, wview(lpValueName), &value);
    if (result != ERROR_SUCCESS)
        return result;
    // Set before the copy, so the caller gets the type even when the data does not fit or only its
    // size was asked for.
    if (lpType)
        *lpType = value.type;
    return detail::copy_data(value.data, lpData, lpcbData);
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType,
                              const BYTE* lpData, DWORD cbData) {
    // Null data is accepted only together with a size of 0.
    if (!lpData && cbData)
        return ERROR_NOACCESS;
    KeyId key = 0;
    LSTATUS result = key_of(hKey, &key);
    return result == ERROR_SUCCESS ? set_value(key, wview(lpValueName), dwType, lpData, cbData)
                                   : result;
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    KeyId key = 0;
    LSTATUS result = key_of(hKey, &key);
    return result == ERROR_SUCCESS ? delete_value(key, wview(lpValueName)) : result;
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    // Null is refused here, while RegDeleteTreeW accepts it, so leaving out the subkey cannot
    // delete the key behind hKey.
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    KeyId key = 0;
    LSTATUS result = detail::open_relative(hKey, lpSubKey, &key);
    return result == ERROR_SUCCESS ? delete_key(key) : result;
}

LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
    KeyId key = 0;
    LSTATUS result = detail::open_relative(hKey, lpSubKey, &key);
    // On Windows a null subkey empties the key but keeps the key itself, so delete_tree is told
    // whether a subkey was named.
    return result == ERROR_SUCCESS ? delete_tree(key, lpSubKey != nullptr) : result;
}

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                             LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                             PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName || lpReserved)
        return ERROR_INVALID_PARAMETER;
    KeyId key = 0;
    std::u16string name;
    FILETIME written{};
    // Each step runs only while the result is still ERROR_SUCCESS, so the caller gets the first
    // failure. If the name does not fit, class and time stay untouched.
    LSTATUS result = key_of(hKey, &key);
    if (result == ERROR_SUCCESS)
        result = enum_subkey(key, dwIndex, &name, &written);
    if (result == ERROR_SUCCESS)
        result = detail::copy_name(name, lpName, lpcchName);
    // The class is reported as an empty string, which still needs room for its terminator: with
    // *lpcchClass at 0 the call returns ERROR_MORE_DATA although the name has already been
    // written.
    if (result == ERROR_SUCCESS && lpClass && lpcchClass)
        result = detail::copy_name(u"", lpClass, lpcchClass);
    if (result == ERROR_SUCCESS && lpftLastWriteTime)
        *lpftLastWriteTime = written;
    return result;
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    KeyId key = 0;
    Value value;
    LSTATUS result = key_of(hKey, &key);
    if (result == ERROR_SUCCESS)
        result = enum_value(key, dwIndex, &value);
    // The name goes first: if it does not fit, the call ends before the type and the data size are
    // set. If only the data does not fit, *lpcchValueName already holds the name's length without
    // terminator, so a caller must reset it before trying again.
    if (result == ERROR_SUCCESS)
        result = detail::copy_name(value.name, lpValueName, lpcchValueName);
    if (result != ERROR_SUCCESS)
        return result;
    if (lpType)
        *lpType = value.type;
    return detail::copy_data(value.data, lpData, lpcbData);
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen,
                                LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    if (lpReserved || (lpClass && !lpcchClass))
        return ERROR_INVALID_PARAMETER;
    KeyId key = 0;
    KeyInfo info;
    LSTATUS result = key_of(hKey, &key);
    if (result == ERROR_SUCCESS)
        result = query_info(key, &info);
    // Comes before the counts, so a class buffer without room for the terminator fails the call
    // with none of them written.
    if (result == ERROR_SUCCESS && lpClass)
        result = detail::copy_name(u"", lpClass, lpcchClass);
    if (result != ERROR_SUCCESS)
        return result;
    // Pairs each optional output with its value and skips null pointers. The first entry spells
    // out std::pair so that the type of the list can be deduced. The class length is 0 to match
    // the empty class above.
    for (auto [out, value] : {std::pair{lpcSubKeys, info.subkeys},
                              {lpcbMaxSubKeyLen, info.max_subkey_len},
                              {lpcbMaxClassLen, 0u},
                              {lpcValues, info.values},
                              {lpcbMaxValueNameLen, info.max_value_name_len},
                              {lpcbMaxValueLen, info.max_value_len},
                              {lpcbSecurityDescriptor, 0u}})
        if (out)
            *out = value;
    if (lpftLastWriteTime)
        *lpftLastWriteTime = info.last_write;
    return ERROR_SUCCESS;
}

// Each generated table registers itself under the module it is linked into; calls look the
// module up by its handle.
#include "resource_registry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

namespace velm::ui {
namespace {

// Borrows the module's array without copying it; ResourceRegistration's destructor must remove the
// entry before the module goes away.
struct Table {
    const ResourceEntry* entries;
    size_t count;
};

struct Registry {
    // Guards `modules`. It is not recursive, so no caller's callback may run while it is held.
    std::mutex mutex;
    std::map<HMODULE, std::vector<Table>> modules;
};

// Outlives every module's static registration, whatever the order of teardown.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

// Folds ASCII letters alone; other characters must match exactly.
char16_t upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// Expects `upper_text` to be in upper case already, as ResourceKey makes it. "ICON" matches
// "Icon", while "IconA" fails at index 4, past the end of the key.
bool same_text(const std::u16string& upper_text, const char16_t* text) {
    size_t i = 0;
    for (; text[i]; ++i)
        if (i >= upper_text.size() || upper(text[i]) != upper_text[i])
            return false;
    return i == upper_text.size();
}

} // namespace

ResourceRegistration::ResourceRegistration(const ResourceEntry* entries, size_t count)
    : module_(nullptr), entries_(entries) {
    // The array's own address identifies the module it is linked into. Leaving the reference count
    // unchanged keeps the registration from holding that module loaded.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(entries), &module_);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.modules[module_].push_back({entries, count});
}

ResourceRegistration::~ResourceRegistration() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.modules.find(module_);
    if (it == r.modules.end())
        return;
    // Matched by the array's address, so other tables of the same module stay registered.
    std::erase_if(it->second, [this](const Table& t) { return t.entries == entries_; });
    if (it->second.empty())
        r.modules.erase(it);
}

ResourceKey::ResourceKey(LPCWSTR id) {
    if (!id) {
        valid = false;
        return;
    }
    // A small integer disguised as a pointer; it must be recognised before anything dereferences
    // `id`.
    if (IS_INTRESOURCE(id)) {
        ordinal = WORD(reinterpret_cast<ULONG_PTR>(id));
        return;
    }
    // "#123" is another spelling of ordinal 123, so both forms give equal keys.
    if (id[0] == u'#') {
        unsigned value = 0;
        for (const char16_t* p = id + 1; *p; ++p) {
            // The range is tested before another digit is added, so `value` peaks at 65535 * 10 +
            // 9 and cannot overflow.
            if (*p < u'0' || *p > u'9' || value > 0xFFFF) {
                valid = false;
                return;
            }
            value = value * 10 + unsigned(*p - u'0');
        }
        ordinal = WORD(value);
        return;
    }
    for (const char16_t* p = id; *p; ++p)
        text += upper(*p);
}

bool ResourceKey::matches(uint16_t entry_ordinal, const char16_t* entry_text) const {
    // Names and ordinals do not mix: a text key matches named entries, an ordinal key those
    // without a name.
    if (!text.empty())
        return entry_text && same_text(text, entry_text);
    return !entry_text && entry_ordinal == ordinal;
}

HMODULE resource_module(HMODULE module) {
    return module ? module : GetModuleHandleW(nullptr);
}

const ResourceEntry* find_resource(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    ResourceKey type_key(type), name_key(name);
    if (!type_key.valid || !name_key.valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.modules.find(resource_module(module));
    if (it == r.modules.end()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // The error tells how far the search got: type, then name, then language.
    DWORD error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    for (const auto& table : it->second)
        for (size_t i = 0; i < table.count; ++i) {
            const auto& e = table.entries[i];
            if (!type_key.matches(e.type_id, e.type_name))
                continue;
            // The codes rise in that order, and max keeps a later entry that matches by type alone
            // from lowering an error already raised to the language step.
            error = std::max<DWORD>(error, ERROR_RESOURCE_NAME_NOT_FOUND);
            if (!name_key.matches(e.name_id, e.name))
                continue;
            error = ERROR_RESOURCE_LANG_NOT_FOUND;
            // 0xFFFF accepts any language, so the first match in registration and table order is
            // returned. The pointer leads into the module's table and not into the registry, so it
            // stays usable after the lock is released.
            if (language == 0xFFFF || e.language == language)
                return &e;
        }
    SetLastError(error);
    return nullptr;
}

std::basic_string_view<unsigned char> resource_data(HMODULE module, LPCWSTR type, LPCWSTR name) {
    const ResourceEntry* e = find_resource(module, type, name);
    if (!e)
        return {};
    // A view of the module's own bytes, valid while the module is loaded. On failure the view is
    // empty and find_resource has set the last error.
    return {e->data, e->size};
}

std::vector<HMODULE> resource_modules() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A copy, so that callers can walk the list without holding the lock.
    std::vector<HMODULE> out;
    for (const auto& [module, tables] : r.modules)
        out.push_back(module);
    return out;
}

} // namespace velm::ui

using namespace velm::ui;

HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    // The HRSRC is the address of the table entry, which LoadResource and SizeofResource cast
    // back. This call takes the name before the type, the reverse of find_resource.
    return reinterpret_cast<HRSRC>(
        const_cast<ResourceEntry*>(find_resource(hModule, lpType, lpName)));
}

HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
    return reinterpret_cast<HRSRC>(
        const_cast<ResourceEntry*>(find_resource(hModule, lpType, lpName, wLanguage)));
}

BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc,
                               LONG_PTR lParam) {
    ResourceKey type_key(lpType);
    if (!type_key.valid || !lpEnumFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HMODULE module = resource_module(hModule);
    std::vector<const ResourceEntry*> found; // one per name, whatever its languages
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.modules.find(module);
        // An unregistered module is treated as having no tables, and ends in the same error as an
        // unknown type.
        for (const auto& table : it == r.modules.end() ? std::vector<Table>{} : it->second)
            for (size_t i = 0; i < table.count; ++i) {
                const auto& e = table.entries[i];
                if (!type_key.matches(e.type_id, e.type_name))
                    continue;
                // An entry with a name never equals one with an ordinal, even if their numeric
                // fields agree.
                auto same_name = [&](const ResourceEntry* f) {
                    return e.name ? f->name && std::u16string_view(f->name) == e.name
                                  : !f->name && f->name_id == e.name_id;
                };
                if (std::ranges::none_of(found, same_name))
                    found.push_back(&e);
            }
    }
    if (found.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    // The callbacks run after the lock is released, so they may look up resources themselves
    // without deadlocking.
    for (const ResourceEntry* e : found) {
        // Ordinals travel as MAKEINTRESOURCEW values, so the callback must test with
        // IS_INTRESOURCE before reading the name as text.
        auto* name = e->name ? const_cast<LPWSTR>(e->name) : MAKEINTRESOURCEW(e->name_id);
        if (!lpEnumFunc(module, lpType, name, lParam))
            break;
    }
    return TRUE;
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
    if (!hResInfo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Nothing is loaded or copied: the handle is the data's address itself, which is why
    // LockResource can return it unchanged.
    return const_cast<unsigned char*>(reinterpret_cast<const ResourceEntry*>(hResInfo)->data);
}

LPVOID WINAPI LockResource(HGLOBAL hResData) {
    return hResData;
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
    if (!hResInfo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return reinterpret_cast<const ResourceEntry*>(hResInfo)->size;
}

BOOL WINAPI FreeResource(HGLOBAL) {
    return FALSE; // resources live as long as their module
}

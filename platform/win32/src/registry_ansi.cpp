// The Reg*A functions: names and string data in the ANSI code page (UTF-8 here).
#include "winreg.h"

#include "registry_store.h"
#include "velm/win32/text.h"

#include <cstring>
#include <optional>

using namespace velm::win32;
using namespace velm::win32::registry;

namespace {

bool is_string_type(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Null stays null instead of becoming an empty string, so the wide functions can still tell the
// two apart.
std::optional<std::u16string> widen(LPCSTR text) {
    return text ? std::optional(to_utf16(text)) : std::nullopt;
}

LPCWSTR pointer(const std::optional<std::u16string>& text) {
    // Valid only while the optional lives, so callers keep it in a local variable for the whole
    // call.
    return text ? text->c_str() : nullptr;
}

} // namespace

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                             PHKEY phkResult) {
    auto subkey = widen(lpSubKey);
    return RegOpenKeyExW(hKey, pointer(subkey), ulOptions, samDesired, phkResult);
}

LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR, DWORD dwOptions,
                               REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                               PHKEY phkResult, LPDWORD lpdwDisposition) {
    auto subkey = widen(lpSubKey);
    return RegCreateKeyExW(hKey, pointer(subkey), Reserved, nullptr, dwOptions, samDesired,
                           lpSecurityAttributes, phkResult, lpdwDisposition);
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    // Reads the store directly instead of going through RegQueryValueExW, because the size to
    // report and to check against the buffer is that of the converted text, known only once the
    // whole value has been read.
    auto name = widen(lpValueName);
    KeyId key = 0;
    Value value;
    LSTATUS result = key_of(hKey, &key);
    if (result == ERROR_SUCCESS)
        result = query_value(key, name ? *name : u"", &value);
    if (result != ERROR_SUCCESS)
        return result;
    if (is_string_type(value.type)) {
        // The division drops an odd last byte: 5 bytes give 2 characters.
        std::u16string wide(value.data.size() / sizeof(WCHAR), u'\0');
        if (!wide.empty())
            std::memcpy(wide.data(), value.data.data(), wide.size() * sizeof(WCHAR));
        std::string narrow = to_utf8(wide);
        // From here on sizes count UTF-8 bytes, which may be more or fewer than stored: "€" takes
        // 2 bytes in the store and 3 here.
        value.data.assign(narrow.begin(), narrow.end());
    }
    if (lpType)
        *lpType = value.type;
    return detail::copy_data(value.data, lpData, lpcbData);
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                              const BYTE* lpData, DWORD cbData) {
    // Has to come before the conversion, which would read cbData bytes from a null pointer.
    if (!lpData && cbData)
        return ERROR_NOACCESS;
    auto name = widen(lpValueName);
    // Other types are raw bytes and pass through unchanged; converting them as text would corrupt
    // them.
    if (!is_string_type(dwType))
        return RegSetValueExW(hKey, pointer(name), Reserved, dwType, lpData, cbData);
    // The explicit length keeps the terminators inside a REG_MULTI_SZ and allows text without one.
    std::u16string wide = to_utf16({reinterpret_cast<const char*>(lpData), cbData});
    return RegSetValueExW(hKey, pointer(name), Reserved, dwType,
                          reinterpret_cast<const BYTE*>(wide.data()),
                          DWORD(wide.size() * sizeof(WCHAR)));
}

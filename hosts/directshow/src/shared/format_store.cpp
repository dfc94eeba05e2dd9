/*
 * Keeps format choices as DWORD values under one per-user registry key, which is opened and closed
 * again within each call.
 */
#include "shared.h"

namespace velm_capture {
namespace {

constexpr WCHAR kKey[] = u"Software\\Bramel\\Velmora\\DirectShow";

} // namespace

DWORD ReadFormatValue(LPCWSTR name, DWORD max) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, value = 0, size = sizeof(value);
    const LONG rc =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // The value counts only if it is a DWORD of full size within `max`. With max 5 a stored 7
    // reads as 0, the same as a missing value, so callers cannot tell the two apart.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value) || value > max)
        return 0;
    return value;
}

bool WriteFormatValue(LPCWSTR name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                   sizeof(value));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

} // namespace velm_capture

// PlayerFolder is written as its characters alone (no terminating zero), which older readers
// expect; reading takes either form.
#include "player_folder.h"

namespace {

// Both functions open this one key under HKEY_CURRENT_USER, so the path must stay common to
// reading and writing.
constexpr LPCWSTR kKey = u"Software\\Bramel\\ORVSDI";
constexpr LPCWSTR kValue = u"PlayerFolder";

// Closes the key on every return path. The address operator hands out the bare handle for the
// registry calls to fill, so it belongs on an empty RegKey: a handle already held would be
// overwritten unclosed.
class RegKey {
public:
    ~RegKey() {
        if (m_hKey)
            RegCloseKey(m_hKey);
    }
    HKEY* operator&() { return &m_hKey; }
    operator HKEY() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
};

} // namespace

CString ReadPlayerFolder() {
    RegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return CString();
    WCHAR folder[MAX_PATH + 1] = {};
    DWORD type = 0;
    // The array's last element is left out, so a value over 260 characters fails the query and
    // gives an empty string.
    DWORD bytes = MAX_PATH * sizeof(WCHAR);
    if (RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(folder), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return CString();
    // The count is what was really read: "C:\A" without its zero is 8 bytes, so element 4 is set.
    folder[bytes / sizeof(WCHAR)] = 0;
    return CString(folder);
}

void WritePlayerFolder(const CString& strFolder) {
    RegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(LPCWSTR(strFolder)),
                   DWORD(strFolder.GetLength() * sizeof(WCHAR)));
}

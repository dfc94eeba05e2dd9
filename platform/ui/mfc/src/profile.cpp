// The application profile in the registry: HKEY_CURRENT_USER\Software\<key>\<app>\<section>.
#include "velm/mfc/app.h"

#include <vector>

namespace {

// Closes a registry key when it goes out of scope.
class Key {
public:
    explicit Key(HKEY key = nullptr) : key_(key) {}
    ~Key() {
        if (key_)
            ::RegCloseKey(key_);
    }
    // Each Key closes its handle once; a copy would close the same handle a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY key_;
};

// Opens the key, or creates it when it is absent, and gives null on failure. The caller must close
// the result. Reads come through here too, so looking up a value in a section that does not exist
// creates that section.
HKEY create_key(HKEY parent, LPCWSTR name) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(parent, name, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// The value's type and bytes; false when it cannot be read.
bool read_value(LPCTSTR section, LPCTSTR entry, DWORD* type, std::vector<BYTE>* data) {
    CWinApp* app = AfxGetApp();
    Key key(app ? app->GetSectionKey(section) : nullptr);
    if (!key)
        return false;
    // The first query passes no buffer and only learns the type and the size; the second fetches
    // the bytes into a buffer of that size.
    DWORD size = 0;
    if (::RegQueryValueExW(key.get(), entry, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    data->resize(size);
    if (::RegQueryValueExW(key.get(), entry, nullptr, type, data->data(), &size) != ERROR_SUCCESS)
        return false;
    // The second query stores the byte count it really wrote in size, so the vector is trimmed to
    // match.
    data->resize(size);
    return true;
}

BOOL write_value(LPCTSTR section, LPCTSTR entry, DWORD type, const void* data, DWORD size) {
    CWinApp* app = AfxGetApp();
    Key key(app ? app->GetSectionKey(section) : nullptr);
    return key && ::RegSetValueExW(key.get(), entry, 0, type, static_cast<const BYTE*>(data),
                                   size) == ERROR_SUCCESS;
}

} // namespace

// The caller owns the returned key. The two parent keys are closed on return, which leaves the
// child handle usable. Without a registry key name there is no profile, and the readers then fall
// back to their defaults.
HKEY CWinApp::GetAppRegistryKey() {
    if (registry_key_.IsEmpty())
        return nullptr;
    Key software(create_key(HKEY_CURRENT_USER, u"Software"));
    Key company(software ? create_key(software.get(), registry_key_) : nullptr);
    return company ? create_key(company.get(), profile_name_) : nullptr;
}

HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection) {
    Key app(GetAppRegistryKey());
    // A null section name gives null, which the callers treat as a failed read or write.
    return app && lpszSection ? create_key(app.get(), lpszSection) : nullptr;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
    DWORD type = 0;
    std::vector<BYTE> data;
    // A value of another type or of a size other than four bytes counts as missing, and the
    // default is returned.
    if (!read_value(lpszSection, lpszEntry, &type, &data) || type != REG_DWORD ||
        data.size() != sizeof(DWORD))
        return UINT(nDefault);
    DWORD value = 0;
    memcpy(&value, data.data(), sizeof(value));
    return value;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    // A negative number keeps its bits: -1 is stored as 0xFFFFFFFF and GetProfileInt returns it as
    // 4294967295.
    DWORD value = DWORD(nValue);
    return write_value(lpszSection, lpszEntry, REG_DWORD, &value, sizeof(value));
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!read_value(lpszSection, lpszEntry, &type, &data) ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return CString(lpszDefault);
    // The stored bytes may lack a terminator: copy them into a zeroed buffer one longer.
    std::u16string text(data.size() / sizeof(WCHAR) + 1, u'\0');
    // Copies whole characters only. For 7 stored bytes the buffer has 7 / 2 + 1 = 4 characters and
    // 6 bytes are copied, which leaves the last one zero.
    memcpy(text.data(), data.data(), data.size() / sizeof(WCHAR) * sizeof(WCHAR));
    // Reading up to the first zero drops a stored terminator and whatever follows it.
    return CString(text.c_str());
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
    // A null entry removes the whole section with everything below it, whatever lpszValue is; a
    // null value alone removes just that entry.
    if (!lpszEntry) {
        Key app(GetAppRegistryKey());
        return app && ::RegDeleteTreeW(app.get(), lpszSection) == ERROR_SUCCESS;
    }
    if (!lpszValue) {
        Key section(GetSectionKey(lpszSection));
        return section && ::RegDeleteValueW(section.get(), lpszEntry) == ERROR_SUCCESS;
    }
    // The size is in bytes and includes the terminator: "abc" gives (3 + 1) * 2 = 8.
    DWORD bytes = DWORD((wcslen(lpszValue) + 1) * sizeof(WCHAR));
    return write_value(lpszSection, lpszEntry, REG_SZ, lpszValue, bytes);
}

BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData,
                               UINT* pBytes) {
    *ppData = nullptr;
    *pBytes = 0;
    // From here a failure leaves the caller with a null pointer and a count of 0. On success the
    // caller owns the array and must free it with delete[].
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!read_value(lpszSection, lpszEntry, &type, &data) || type != REG_BINARY)
        return FALSE;
    *ppData = new BYTE[data.empty() ? 1 : data.size()];
    // An empty value still has a one-byte array, so success gives a non-null pointer even with a
    // count of 0.
    if (!data.empty())
        memcpy(*ppData, data.data(), data.size());
    *pBytes = UINT(data.size());
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData,
                                 UINT nBytes) {
    return write_value(lpszSection, lpszEntry, REG_BINARY, pData, nBytes);
}

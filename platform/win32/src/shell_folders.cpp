// The known folders a user profile has, under C:\Users\<login name>.
#include "velm/win32/paths.h"
#include "velm/win32/text.h"

#include "fileapi.h"
#include "shlobj.h"

#include <cstdlib>
#include <optional>
#include <system_error>

namespace velm::win32 {
namespace {

// Turns a CSIDL constant into a fixed Windows path, creates the directory that map_path gives for
// it, and hands the path to the caller. The per-user folders hang off a profile root built from
// USER, or from "user" when that is unset or empty. The caller's buffer is written last, so a
// failed call leaves it untouched.
std::u16string user_profile() {
    const char* user = std::getenv("USER");
    return u"C:\\Users\\" + to_utf16(user && *user ? user : "user");
}

std::optional<std::u16string> folder_path(int csidl) {
    switch (csidl) {
    case CSIDL_DESKTOP:
        return user_profile() + u"\\Desktop";
    case CSIDL_PERSONAL:
        return user_profile() + u"\\Documents";
    case CSIDL_APPDATA:
        return user_profile() + u"\\AppData\\Roaming";
    case CSIDL_LOCAL_APPDATA:
        return user_profile() + u"\\AppData\\Local";
    case CSIDL_COMMON_APPDATA:
        return std::u16string(u"C:\\ProgramData");
    default:
        return std::nullopt;
    }
}

} // namespace
} // namespace velm::win32

using namespace velm::win32;

HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR pszPath) {
    // The create flag is masked off so that the switch sees the bare folder number; the directory
    // is created with or without it.
    auto path = folder_path(csidl & ~CSIDL_FLAG_CREATE);
    // The longest path accepted is MAX_PATH - 1 characters, which leaves room for the terminator.
    if (!pszPath || !path || path->size() >= MAX_PATH)
        return E_INVALIDARG;
    std::error_code error;
    std::filesystem::create_directories(map_path(*path), error);
    if (error)
        return E_FAIL;
    path->copy(pszPath, path->size());
    pszPath[path->size()] = 0;
    return S_OK;
}

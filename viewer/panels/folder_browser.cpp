/*
 * Runs the shell's folder dialog and turns the chosen item into a path; strFolder is written only
 * on success.
 */
#include "folder_browser.h"

#include <velm_shell_browse.h>

BOOL BrowseForFolder(HWND hOwner, CString& strFolder) {
    WCHAR display[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = hOwner;
    info.pszDisplayName = display;
    info.lpszTitle = u"Browse for folder";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE pidl = ::SHBrowseForFolderW(&info);
    if (!pidl)
        return FALSE;
    WCHAR path[MAX_PATH] = {};
    // The item list is freed before the result is tested, so neither outcome leaks it.
    const BOOL bPath = ::SHGetPathFromIDListW(pidl, path);
    ::ILFree(pidl);
    if (!bPath) {
        AfxMessageBox(u"Unacceptable folder selected.");
        return FALSE;
    }
    strFolder = path;
    return TRUE;
}

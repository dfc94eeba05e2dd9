// The program's message boxes go through the framework's AfxMessageBox (titled with the
// application's name, owned by its main window); this name stays for code written against it.
#pragma once

#include <afxwin.h>

inline int ViewerMessageBox(LPCTSTR lpszText, UINT nType = MB_OK | MB_ICONEXCLAMATION) {
    return AfxMessageBox(lpszText, nType);
}
inline int ViewerMessageBox(UINT nIDPrompt, UINT nType = MB_OK | MB_ICONEXCLAMATION) {
    return AfxMessageBox(nIDPrompt, nType);
}

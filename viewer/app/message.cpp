/*
 * Shows a message box owned by the main window, or by none while there is none; string IDs are
 * loaded first.
 */
#include "app/message.h"

int ViewerMessageBox(LPCTSTR lpszText, UINT nType) {
    CWnd* pMain = AfxGetMainWnd();
    return MessageBoxW(pMain ? pMain->GetSafeHwnd() : nullptr, lpszText, AfxGetAppName(), nType);
}

int ViewerMessageBox(UINT nIDPrompt, UINT nType) {
    CString text;
    text.LoadString(nIDPrompt);
    return ViewerMessageBox(text, nType);
}

// AfxMessageBox: a message box captioned with the application's name, owned by the window the
// user works in.
#include "owner.h"
#include "velm/mfc/app.h"

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
    return ::MessageBoxW(velm::mfc::message_box_owner(), lpszText, AfxGetAppName(), nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT) {
    CString text;
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text, nType);
}

#include "keldrum_app.h"

#include "keldrum_dlg.h"

#include <commctrl.h>

BOOL CKeldrumApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    SetRegistryKey(u"Local AppWizard-Generated Applications");

    {
        CKeldrumDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    // No message loop: the program ends with the dialog.
    return FALSE;
}

/*
 * Starts and ends the program. The constructor arms the crash dump first; InitInstance then either
 * sets the tester password and stops, or brings up COM, the common controls, OLE and the main
 * frame in turn. Returning FALSE ends the program without entering the message loop.
 */
#include "app/velmora_app.h"

#include "app/password_switch.h"

#include "frame/main_frame.h"
#include "resource.h"

#include <afxdisp.h>
#include <commctrl.h>
#include <objbase.h>
#include <unistd.h>

BEGIN_MESSAGE_MAP(CVelmoraApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CVelmoraApp::CVelmoraApp() {
    // The filter only reads the folder and program name, so they are computed before it is
    // installed.
    PrepareCrashDump();
    SetUnhandledExceptionFilter(WriteCrashDump);
}

BOOL CVelmoraApp::InitInstance() {
    if (IsSetTesterPasswordSwitch(m_lpCmdLine)) {
        m_nQuitCode = SetTesterPassword(m_lpCmdLine, STDIN_FILENO, stderr);
        return FALSE;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof(controls), 0xFF};
    InitCommonControlsEx(&controls);
    AfxInitRichEdit();
    CWinApp::InitInstance();
    if (!AfxOleInit()) {
        AfxMessageBox(IDP_OLE_INIT_FAILED);
        return FALSE;
    }
    AfxEnableControlContainer();
    SetRegistryKey(u"Bramel");

    auto* pFrame = new CMainFrame;
    m_pMainWnd = pFrame;
    // A frame whose window could not be made has deleted itself: the program ends.
    if (!pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        // The framework destroys a non-null main window when InitInstance returns FALSE, and this
        // one is already gone.
        m_pMainWnd = nullptr;
        return FALSE;
    }
    HICON hIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
    pFrame->SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hIcon));
    pFrame->SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hIcon));
    pFrame->ShowWindow(SW_SHOW);
    pFrame->UpdateWindow();
    return TRUE;
}

int CVelmoraApp::ExitInstance() {
    CoUninitialize();
    return CWinApp::ExitInstance();
}

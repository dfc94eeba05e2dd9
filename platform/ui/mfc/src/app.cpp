// CWinApp: the process's application object and its life from AfxWinMain.
#include "thread_state.h"
#include "velm/mfc/frame.h"
#include "velm/ui/gui_thread.h"

#include <QApplication>

#include <memory>

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CResourceException, CException)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

namespace {

// Set by the CWinApp constructor, so the application object has to exist before AfxWinMain runs;
// without one AfxWinInit returns FALSE.
CWinApp* the_app = nullptr;

// What AfxWinInit made because the host had none.
struct Host {
    // QApplication refers to argc and argv for its whole life, so they are kept beside it in this
    // static object.
    int argc = 1;
    char arg0[16] = "velmora";
    char* argv[2] = {arg0, nullptr};
    std::unique_ptr<QApplication> application;
    // Declared after application and so destroyed before it, the order AfxWinTerm also follows.
    std::unique_ptr<velm::ui::GuiThread> gui;
};

Host& host() {
    static Host h;
    return h;
}

CString module_base_name() {
    WCHAR path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    CString name(path);
    // ReverseFind gives -1 for an absent separator, so a bare name is kept from index 0;
    // "/opt/demo.bin" becomes "demo.bin" here and "demo" below.
    name = name.Mid(std::max(name.ReverseFind(u'/'), name.ReverseFind(u'\\')) + 1);
    // A dot at index 0 belongs to the name, so ".demo" stays whole.
    if (int dot = name.ReverseFind(u'.'); dot > 0)
        name = name.Left(dot);
    return name;
}

// The command line after the program's name, as WinMain gets it: a quoted name ends at its
// closing quote, a plain one at the first blank.
LPWSTR arguments_of(LPWSTR line) {
    if (*line == u'"') {
        ++line;
        while (*line && *line != u'"')
            ++line;
        // An unclosed quote ends at the terminator, which must not be stepped over.
        if (*line)
            ++line;
    } else {
        while (*line && *line != u' ' && *line != u'\t')
            ++line;
    }
    while (*line == u' ' || *line == u'\t')
        ++line;
    return line;
}

} // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    the_app = this;
    exe_name_ = module_base_name();
    // The m_psz pointers refer to text held by the CString members, so each is taken again
    // whenever its string is assigned.
    m_pszExeName = exe_name_;
    named_by_caller_ = lpszAppName != nullptr;
    app_name_ = lpszAppName ? CString(lpszAppName) : exe_name_;
    m_pszAppName = app_name_;
    profile_name_ = app_name_;
    m_pszProfileName = profile_name_;
}

CWinApp::~CWinApp() {
    // A CWinApp constructed later may have taken over the pointer; destroying the earlier one then
    // leaves it alone.
    if (the_app == this)
        the_app = nullptr;
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

int CWinApp::Run() {
    return CWinThread::Run();
}

int CWinApp::ExitInstance() {
    return CWinThread::ExitInstance();
}

// A name given to the constructor wins over the resource string; if the string can't be loaded,
// the module's base name stays.
void CWinApp::TakeTitleFromResources() {
    CString title;
    if (!named_by_caller_ && title.LoadString(AFX_IDS_APP_TITLE)) {
        app_name_ = title;
        m_pszAppName = app_name_;
        profile_name_ = app_name_;
        m_pszProfileName = profile_name_;
    }
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    registry_key_ = lpszRegistryKey;
    m_pszRegistryKey = registry_key_;
    profile_name_ = app_name_;
    m_pszProfileName = profile_name_;
}

CWinApp* AFXAPI AfxGetApp() {
    return the_app;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
    return the_app && the_app->m_hInstance ? the_app->m_hInstance : ::GetModuleHandleW(nullptr);
}

HINSTANCE AFXAPI AfxGetResourceHandle() {
    return AfxGetInstanceHandle();
}

LPCTSTR AFXAPI AfxGetAppName() {
    return the_app ? the_app->m_pszAppName : nullptr;
}

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow) {
    auto& h = host();
    if (!QCoreApplication::instance()) {
        // QApplication ends the process when its platform plugin finds no display, so with neither
        // display variable set and no platform chosen, Qt is told to run offscreen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        h.application = std::make_unique<QApplication>(h.argc, h.argv);
    }
    if (!velm::ui::GuiThread::current())
        h.gui = std::make_unique<velm::ui::GuiThread>();
    velm::mfc::thread_state().thread = the_app;
    if (!the_app)
        return FALSE;
    the_app->m_hInstance = hInstance ? hInstance : ::GetModuleHandleW(nullptr);
    the_app->TakeTitleFromResources();
    the_app->m_lpCmdLine = lpCmdLine;
    the_app->m_nCmdShow = nCmdShow;
    the_app->m_hThread = nullptr;
    the_app->m_nThreadID = ::GetCurrentThreadId();
    return TRUE;
}

void AFXAPI AfxWinTerm() {
    AfxDeleteTempMaps();
    auto& h = host();
    // Each reset does nothing if AfxWinInit made no such object, so a host's own QApplication is
    // left alone and the call also serves after a failed start.
    h.gui.reset();
    h.application.reset();
    velm::mfc::thread_state().thread = nullptr;
}

int AFXAPI AfxWinMain(int argc, char** argv) {
    auto& h = host();
    if (argc > 0 && argv) {
        h.argc = argc;
        h.argv[0] = argv[0];
    }
    CWinApp* app = AfxGetApp();
    if (!app || !AfxWinInit(::GetModuleHandleW(nullptr), nullptr, arguments_of(::GetCommandLineW()),
                            SW_SHOWNORMAL)) {
        AfxWinTerm();
        return -1;
    }
    // Stays -1 when InitApplication fails; InitInstance, Run and ExitInstance are then not called
    // from here.
    int code = -1;
    if (app->InitApplication()) {
        if (app->InitInstance()) {
            code = app->Run();
        } else {
            // InitInstance may have created the main window before returning FALSE; Run is skipped
            // and ExitInstance supplies the exit code.
            if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
                app->m_pMainWnd->DestroyWindow();
            code = app->ExitInstance();
        }
    }
    AfxWinTerm();
    return code;
}

void AFXAPI AfxThrowResourceException() {
    // Thrown as a pointer to a heap object, so a handler catches CResourceException* or a base
    // pointer and has to release it.
    throw new CResourceException;
}

BOOL AFXAPI AfxInitRichEdit() {
    return TRUE;
}

void AFXAPI AfxEnableControlContainer() {}

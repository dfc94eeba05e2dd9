// CWinThread: worker threads and the message loop with idle processing.
#include "thread_state.h"
#include "velm/ui/gui_thread.h"

// Runs a thread object either as a plain worker function or as a message loop with idle work.
// AfxBeginThread makes the object and starts ThreadEntry, which records it in the per-thread
// state, calls the function or InitInstance and Run, and then tears down. Run lends OnIdle and
// PreTranslateMessage to the GUI thread's loop for as long as that loop lasts. AfxGetThread and
// AfxGetMainWnd read the recorded state and fall back to the application object.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
    if (m_hThread)
        ::CloseHandle(m_hThread);
}

DWORD WINAPI CWinThread::ThreadEntry(LPVOID pThread) {
    auto* thread = static_cast<CWinThread*>(pThread);
    velm::mfc::thread_state().thread = thread;
    UINT code = 0;
    if (thread->m_pfnThreadProc)
        code = thread->m_pfnThreadProc(thread->m_pThreadParams);
    else
        code = UINT(thread->InitInstance() ? thread->Run() : thread->ExitInstance());
    // The temporary maps belong to this thread, so they are emptied here, while it still runs.
    AfxDeleteTempMaps();
    velm::mfc::thread_state().thread = nullptr;
    // Nothing may touch the object after this delete; the exit code is already in a local. The
    // destructor also closes the thread handle.
    if (thread->m_bAutoDelete)
        delete thread;
    return code;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize) {
    if (m_hThread)
        return FALSE;
    // The thread always starts suspended, so m_hThread is stored before ThreadEntry can run and
    // perhaps delete this object. It is resumed below unless the caller asked for suspension.
    m_hThread = ::CreateThread(nullptr, nStackSize, &ThreadEntry, this,
                               dwCreateFlags | CREATE_SUSPENDED, &m_nThreadID);
    if (!m_hThread)
        return FALSE;
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(m_hThread);
    return TRUE;
}

DWORD CWinThread::ResumeThread() {
    return ::ResumeThread(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int nPriority) {
    return ::SetThreadPriority(m_hThread, nPriority);
}

int CWinThread::Run() {
    auto* gui = velm::ui::GuiThread::current();
    if (!gui || !velm::ui::GuiThread::is_gui_thread())
        return ExitInstance();
    gui->on_idle = [this](LONG count) { return OnIdle(count) != FALSE; };
    gui->pre_translate = [this](MSG& msg) { return PreTranslateMessage(&msg) != FALSE; };
    m_nQuitCode = gui->run();
    // The callbacks capture this, so they are cleared before the object can go away.
    gui->on_idle = {};
    gui->pre_translate = {};
    return ExitInstance();
}

namespace {

// Offers the message to the objects of its window and of each ancestor up to hWndStop.
BOOL walk_pre_translate(HWND hWndStop, MSG* pMsg) {
    // A null hWndStop matches no window, so the walk then goes on until GetParent returns null.
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        if (CWnd* wnd = CWnd::FromHandlePermanent(hWnd); wnd && wnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

} // namespace

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    CWnd* main = GetMainWnd();
    HWND hWndMain = main ? main->m_hWnd : nullptr;
    if (walk_pre_translate(hWndMain, pMsg))
        return TRUE;
    // Modeless windows outside the main window: its accelerators get a last chance.
    if (hWndMain && pMsg->hwnd && CWnd::FromHandle(pMsg->hwnd)->GetTopLevelParent() != main)
        return main->PreTranslateMessage(pMsg);
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        CWnd* main = GetMainWnd();
        if (main && main->m_hWnd && main->IsWindowVisible()) {
            main->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
            main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    } else if (lCount == 1) {
        AfxDeleteTempMaps();
    }
    // Count 0 updates the command UI and asks for another round; count 1 drops the temporary
    // objects and returns FALSE, which ends the idle work.
    return lCount < 1;
}

int CWinThread::ExitInstance() {
    return m_nQuitCode;
}

CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority,
                                  UINT nStackSize, DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES) {
    auto* thread = new CWinThread(pfnThreadProc, pParam);
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize)) {
        delete thread;
        return nullptr;
    }
    // The priority is set while the thread is still suspended, so the thread function runs with it
    // from the start.
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}

CWinThread* AFXAPI AfxGetThread() {
    CWinThread* thread = velm::mfc::thread_state().thread;
    if (!thread && velm::ui::GuiThread::is_gui_thread())
        return AfxGetApp();
    return thread;
}

CWnd* AFXAPI AfxGetMainWnd() {
    CWinThread* thread = AfxGetThread();
    if (thread && thread->GetMainWnd())
        return thread->GetMainWnd();
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

void AFXAPI AfxPostQuitMessage(int nExitCode) {
    ::PostQuitMessage(nExitCode);
}

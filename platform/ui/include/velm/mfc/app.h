// CWinThread and CWinApp: the message loop with idle processing, the application object and its
// profile in the registry, worker threads.
#pragma once

#include "velm/mfc/wnd.h"

typedef UINT(AFX_CDECL* AFX_THREADPROC)(LPVOID);

class VELM_API CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread() = default;
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;

    CWnd* m_pMainWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;

    // A worker running the thread procedure; CREATE_SUSPENDED waits for ResumeThread.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0);
    DWORD ResumeThread();
    BOOL SetThreadPriority(int nPriority);
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance() { return FALSE; }
    // The message loop: messages through PreTranslateMessage, OnIdle before the loop blocks.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Idle work with counts 0, 1, ...: count 0 updates the main window's command UI, count 1
    // frees the thread's temporary objects. TRUE asks for another call.
    virtual BOOL OnIdle(LONG lCount);
    virtual int ExitInstance();
    virtual CWnd* GetMainWnd() { return m_pMainWnd; }

protected:
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
    int m_nQuitCode = 0; // WM_QUIT's code, ExitInstance's result
    static DWORD WINAPI ThreadEntry(LPVOID pThread);
};

class VELM_API CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // The one application object of the process.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr; // the arguments after the program's name
    int m_nCmdShow = SW_SHOWNORMAL;

    virtual BOOL InitApplication() { return TRUE; }
    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override;
    int Run() override;

    // Profile values live under HKEY_CURRENT_USER\Software\<key>\<profile name>\<section>.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    // A stored text comes back without anything after its first NUL, stored with one or not.
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    // *ppData is new[]-allocated for the caller; FALSE with null when the value is missing.
    BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);
    // HKEY_CURRENT_USER\Software\<key>\<profile name>, created when missing; null without a key.
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCTSTR lpszSection);

    // The framework's help command: there is no help viewer, so nothing happens.
    afx_msg void OnHelp() {}
    // ID_APP_EXIT: closes the main window.
    afx_msg void OnAppExit();

    // Without a name from the constructor, the application is named by its string
    // AFX_IDS_APP_TITLE (AfxWinInit calls this).
    void TakeTitleFromResources();

private:
    CString app_name_, registry_key_, profile_name_, exe_name_;
    bool named_by_caller_ = false;
    DECLARE_MESSAGE_MAP()
};

// Exceptions the framework throws.
class VELM_API CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    void Delete() { delete this; }
};
class VELM_API CResourceException : public CException {
    DECLARE_DYNAMIC(CResourceException)
};
[[noreturn]] VELM_API void AFXAPI AfxThrowResourceException();

VELM_API CWinApp* AFXAPI AfxGetApp();
// The calling thread's main window, else the application's.
VELM_API CWnd* AFXAPI AfxGetMainWnd();
VELM_API CWinThread* AFXAPI AfxGetThread();
VELM_API HINSTANCE AFXAPI AfxGetInstanceHandle();
VELM_API HINSTANCE AFXAPI AfxGetResourceHandle();
VELM_API LPCTSTR AFXAPI AfxGetAppName();
// A message box with the application's name as its caption, owned by the top-level window that
// holds the focus, else by the main window. nIDPrompt is a string of the program's table.
VELM_API int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
VELM_API int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));
// Makes the process's QApplication and GUI thread when the host has none; FALSE when there is
// no application object.
VELM_API BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                                int nCmdShow);
// The application's life: AfxWinInit, InitApplication, InitInstance, Run (or ExitInstance when
// InitInstance fails); returns the exit code. velmui_main's main() calls it.
VELM_API int AFXAPI AfxWinMain(int argc, char** argv);
// Ends the GUI thread's state made by AfxWinInit (tests and hosts).
VELM_API void AFXAPI AfxWinTerm();
VELM_API void AFXAPI AfxPostQuitMessage(int nExitCode);
VELM_API CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                                           int nPriority = THREAD_PRIORITY_NORMAL,
                                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Frees the calling thread's temporary CWnd, CDC and CGdiObject objects.
VELM_API void AFXAPI AfxDeleteTempMaps();
VELM_API BOOL AFXAPI AfxInitRichEdit();
VELM_API void AFXAPI AfxEnableControlContainer();

// Attaching objects to windows: the handle maps, creation, subclassing and the window procedure
// that hands each message to its object.
#include "thread_state.h"
#include "velm/ui/create_observer.h"

#include <mutex>

using velm::mfc::thread_state;

// Ties each window to one object and routes its messages there. CreateEx leaves the object in the
// thread's creating slot, and the create observer attaches it while CreateWindowExW is still
// running, so the early messages reach it too. SubclassWindow enters the pair in the permanent map
// and installs AfxWndProc, which looks the object up for each message. OnNcDestroy undoes the tie
// as the window's last step. Handles without an object get a temporary one from FromHandle.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace velm::mfc {

void attach_pending(HWND hwnd) {
    auto& state = thread_state();
    CWnd* wnd = state.creating;
    if (!wnd)
        return;
    // The slot is emptied first, so windows created while this one is being set up do not take the
    // same object; CreateEx also reads it as the sign that attaching was tried.
    state.creating = nullptr;
    wnd->SubclassWindow(hwnd);
}

} // namespace velm::mfc

// Only the object in the permanent map destroys its window; a wrapper of another object's window
// merely lets go.
CWnd::~CWnd() {
    if (m_hWnd && velm::mfc::mapped_window(m_hWnd) == this)
        DestroyWindow();
    if (m_hWnd)
        Detach();
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
    return hWnd ? velm::mfc::mapped_window(hWnd) : nullptr;
}

// The temporary object belongs to this thread and lasts until AfxDeleteTempMaps, so the pointer
// must not be stored.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
    if (!hWnd)
        return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hWnd))
        return wnd;
    auto& temp = thread_state().temp_windows[hWnd];
    if (!temp) {
        temp = std::make_unique<CWnd>();
        temp->m_hWnd = hWnd;
    }
    return temp.get();
}

BOOL CWnd::Attach(HWND hWndNew) {
    // Keeps the pairing one to one: neither an object that has a window nor a window that has an
    // object can be attached again.
    if (!hWndNew || m_hWnd || FromHandlePermanent(hWndNew))
        return FALSE;
    m_hWnd = hWndNew;
    velm::mfc::map_window(hWndNew, this);
    // A temporary object for the same window would now stand in for this one: drop it.
    if (auto it = thread_state().temp_windows.find(hWndNew);
        it != thread_state().temp_windows.end())
        it->second->m_hWnd = nullptr;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    if (hWnd && FromHandlePermanent(hWnd) == this)
        velm::mfc::unmap_window(hWnd);
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    // Attaching comes before the procedure is swapped, so AfxWndProc finds the object from its
    // first message.
    if (!::IsWindow(hWnd) || !Attach(hWnd))
        return FALSE;
    auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // If AfxWndProc was already installed, storing it as the procedure to pass on to would make it
    // call itself.
    if (old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND hWndControl = pParent ? ::GetDlgItem(pParent->m_hWnd, int(nID)) : nullptr;
    return hWndControl && SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper)
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext*) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(UINT_PTR(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam) {
    if (m_hWnd)
        return FALSE;
    // The fields run in reverse order of the CreateWindowExW arguments, so height comes before
    // width and y before x.
    CREATESTRUCT cs{
        lpParam, AfxGetInstanceHandle(), nIDorHMenu,     hWndParent,    nHeight,  nWidth, y,
        x,       LONG(dwStyle),          lpszWindowName, lpszClassName, dwExStyle};
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    velm::ui::set_create_observer(&velm::mfc::attach_pending);
    auto& state = thread_state();
    CWnd* outer = state.creating;
    state.creating = this;
    // Uses cs rather than the parameters, because PreCreateWindow may have changed any of it.
    HWND hWnd =
        ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y,
                          cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    bool observed = state.creating != this;
    state.creating = outer;
    if (!hWnd)
        return FALSE; // a failed WM_CREATE already ran PostNcDestroy
    if (!observed)
        SubclassWindow(hWnd); // windows made where the GUI layer has no hooks
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    HWND hWnd = m_hWnd;
    bool permanent = FromHandlePermanent(hWnd) == this;
    BOOL result = ::DestroyWindow(hWnd);
    // The local flag is tested first: a permanent object may have deleted itself in PostNcDestroy,
    // and then m_hWnd must not be read.
    if (!permanent && m_hWnd == hWnd)
        Detach(); // a temporary object lets go itself
    return result;
}

void CWnd::OnNcDestroy() {
    CWinThread* thread = AfxGetThread();
    CWinApp* app = AfxGetApp();
    if (thread && thread->m_pMainWnd == this) {
        if (thread == app)
            AfxPostQuitMessage(0);
        thread->m_pMainWnd = nullptr;
    } else if (app && app->m_pMainWnd == this) {
        AfxPostQuitMessage(0);
        app->m_pMainWnd = nullptr;
    }
    // Default still needs the handle and the previous procedure, so both are cleared after it.
    // PostNcDestroy comes last because an override may delete the object.
    Default();
    m_pfnSuper = nullptr;
    Detach();
    PostNcDestroy();
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (!wnd)
        return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
    velm::mfc::CurrentMessage current(hWnd, nMsg, wParam, lParam);
    // Handled apart from WindowProc, and wnd is not used afterwards as it may be gone.
    if (nMsg == WM_NCDESTROY) {
        wnd->OnNcDestroy();
        return 0;
    }
    return wnd->WindowProc(nMsg, wParam, lParam);
}

LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground,
                                   HICON hIcon) {
    // One class per distinct set of arguments, named after them as the programs never see it.
    static std::mutex mutex;
    static std::unordered_map<std::u16string, std::unique_ptr<std::u16string>> names;
    std::lock_guard lock(mutex);
    CString name;
    name.Format(u"Afx:%p:%x:%p:%p:%p", static_cast<void*>(AfxGetInstanceHandle()), nClassStyle,
                static_cast<void*>(hCursor), static_cast<void*>(hbrBackground),
                static_cast<void*>(hIcon));
    // The arguments form the key, so equal calls share one class. Entries are not removed, which
    // keeps the returned name valid for later calls.
    auto& stored = names[name.str()];
    if (!stored) {
        stored = std::make_unique<std::u16string>(name.str());
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = nClassStyle;
        // Windows start with the default procedure; SubclassWindow replaces it and keeps it as the
        // one to pass messages on to.
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = stored->c_str();
        WNDCLASSEXW existing{};
        if (!::GetClassInfoExW(wc.hInstance, wc.lpszClassName, &existing) &&
            !::RegisterClassExW(&wc))
            AfxThrowResourceException();
    }
    return stored->c_str();
}

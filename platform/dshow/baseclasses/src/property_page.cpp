/*
 * Provides the base of a COM property page and leaves the window work to a table of host
 * functions. A frame supplies a site and one object, then activates the page; Activate creates the
 * window and calls OnActivate, and Deactivate reverses this. Edits reported through SetDirty are
 * stored by Apply, which needs both the object and the site. Most host functions are tested before
 * use, so a page can be active without a window.
 */
#include "streams/property_page.h"
#include "velm/dshow/page_window.h"

#include <objbase.h>

#include <algorithm>

namespace {

constexpr UINT kShowNormal = 1; // SW_SHOWNORMAL of the GUI layer

LPOLESTR task_copy(const std::u16string& text) {
    // One extra character holds the terminator, so a title of 5 characters takes 12 bytes. The
    // block passes to the caller, who frees it with CoTaskMemFree.
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    if (out)
        std::copy_n(text.c_str(), text.size() + 1, out);
    return out;
}

// The module the base classes are compiled into, which holds its pages' dialogs.
HINSTANCE module_instance() {
    HMODULE module = nullptr;
    // Looks the module up by the address of this very function, which gives the right handle
    // inside a DLL too. The reference count is left unchanged, so the handle needs no FreeLibrary.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&module_instance), &module);
    return module;
}

} // namespace

CBasePropertyPage::CBasePropertyPage(LPCWSTR pName, LPUNKNOWN pUnk, int DialogId, int TitleId)
    : CUnknown(pName, pUnk), m_DialogId(DialogId), m_TitleId(TitleId) {}

CBasePropertyPage::~CBasePropertyPage() {
    if (m_pPageSite)
        m_pPageSite->Release();
}

STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IPropertyPage)
        return GetInterface(static_cast<IPropertyPage*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

std::u16string CBasePropertyPage::Title() {
    auto host = velm::dshow::page_window_host();
    return host.load_string ? host.load_string(module_instance(), m_TitleId) : u"";
}

void CBasePropertyPage::SetDirty() {
    m_bDirty = TRUE;
    if (m_pPageSite)
        m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

// A non-null site is accepted only when none is held, and null only when one is. To change sites
// the caller must therefore pass null in between.
STDMETHODIMP CBasePropertyPage::SetPageSite(IPropertyPageSite* pPageSite) {
    if (pPageSite) {
        if (m_pPageSite)
            return E_UNEXPECTED;
        m_pPageSite = pPageSite;
        m_pPageSite->AddRef();
        return NOERROR;
    }
    if (!m_pPageSite)
        return E_UNEXPECTED;
    m_pPageSite->Release();
    m_pPageSite = nullptr;
    return NOERROR;
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG cObjects, IUnknown** ppUnk) {
    if (cObjects == 1) {
        if (!ppUnk || !*ppUnk)
            return E_POINTER;
        m_bObjectSet = TRUE;
        return OnConnect(*ppUnk);
    }
    if (cObjects == 0) {
        m_bObjectSet = FALSE;
        return OnDisconnect();
    }
    return E_UNEXPECTED;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND hWndParent, LPCRECT prect, BOOL) {
    if (!m_bObjectSet || m_bActive)
        return E_UNEXPECTED;
    auto host = velm::dshow::page_window_host();
    if (host.create) {
        // The callback captures this, so the window must be destroyed before the page is. m_hwnd
        // and m_Dlg are set only after creation returns, so a message handled during it cannot
        // rely on them.
        m_hwnd = host.create(module_instance(), m_DialogId, hWndParent,
                             [this](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
                                 return OnReceiveMessage(hwnd, msg, wp, lp);
                             });
        if (!m_hwnd)
            return E_OUTOFMEMORY;
    }
    m_Dlg = m_hwnd;
    // Set before OnActivate because Deactivate refuses an inactive page, and the failure path
    // below relies on it to destroy the window.
    m_bActive = TRUE;
    HRESULT hr = OnActivate();
    if (FAILED(hr)) {
        Deactivate();
        return hr;
    }
    if (!m_hwnd)
        return NOERROR;
    if (prect)
        Move(prect);
    return Show(kShowNormal);
}

STDMETHODIMP CBasePropertyPage::Deactivate() {
    if (!m_bActive)
        return E_UNEXPECTED;
    // Runs while the window still exists, so an override can read its controls. Its result is
    // returned only after the teardown, which happens even on failure.
    HRESULT hr = OnDeactivate();
    if (m_hwnd) {
        auto host = velm::dshow::page_window_host();
        if (host.destroy)
            host.destroy(m_hwnd);
    }
    m_hwnd = m_Dlg = nullptr;
    m_bActive = FALSE;
    return hr;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(PROPPAGEINFO* pPageInfo) {
    if (!pPageInfo)
        return E_POINTER;
    pPageInfo->cb = sizeof(PROPPAGEINFO);
    pPageInfo->pszTitle = task_copy(Title());
    auto host = velm::dshow::page_window_host();
    pPageInfo->size =
        host.dialog_size ? host.dialog_size(module_instance(), m_DialogId) : SIZE{0, 0};
    pPageInfo->pszDocString = nullptr;
    pPageInfo->pszHelpFile = nullptr;
    pPageInfo->dwHelpContext = 0;
    // The title is the only allocation here, so it alone decides between success and out of
    // memory. On success the caller owns the string.
    return pPageInfo->pszTitle ? NOERROR : E_OUTOFMEMORY;
}

STDMETHODIMP CBasePropertyPage::Show(UINT nCmdShow) {
    if (!m_hwnd)
        return E_UNEXPECTED;
    auto host = velm::dshow::page_window_host();
    if (host.show)
        host.show(m_hwnd, int(nCmdShow));
    return NOERROR;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT prect) {
    if (!prect)
        return E_POINTER;
    if (!m_hwnd)
        return E_UNEXPECTED;
    auto host = velm::dshow::page_window_host();
    if (host.move)
        host.move(m_hwnd, *prect);
    return NOERROR;
}

STDMETHODIMP CBasePropertyPage::Apply() {
    if (!m_bObjectSet || !m_pPageSite)
        return E_UNEXPECTED;
    if (!m_bDirty)
        return NOERROR;
    HRESULT hr = OnApplyChanges();
    // After a failure the page stays dirty, so a later Apply tries again.
    if (SUCCEEDED(hr))
        m_bDirty = FALSE;
    return hr;
}

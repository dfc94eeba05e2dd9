// CBasePropertyPage: a property page over one object. Derived pages override the On...
// handlers; the dialog window comes from the page-window host (velm/dshow/page_window.h).
#pragma once

#include "streams/unknown.h"

#include <olectl.h>

#include <string>

class CBasePropertyPage : public IPropertyPage, public CUnknown {
public:
    CBasePropertyPage(LPCWSTR pName, LPUNKNOWN pUnk, int DialogId, int TitleId);
    ~CBasePropertyPage() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    virtual HRESULT OnConnect(IUnknown*) { return NOERROR; }
    virtual HRESULT OnDisconnect() { return NOERROR; }
    virtual HRESULT OnActivate() { return NOERROR; }
    virtual HRESULT OnDeactivate() { return NOERROR; }
    // Called by Apply only while the page is dirty; success makes it clean.
    virtual HRESULT OnApplyChanges() { return NOERROR; }
    // Messages of the page's dialog; FALSE leaves them to the dialog's default handling.
    virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    STDMETHODIMP SetPageSite(IPropertyPageSite* pPageSite) override;
    STDMETHODIMP Activate(HWND hWndParent, LPCRECT prect, BOOL fModal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* pPageInfo) override;
    // One object connects it (OnConnect), none disconnects it (OnDisconnect).
    STDMETHODIMP SetObjects(ULONG cObjects, IUnknown** ppUnk) override;
    STDMETHODIMP Show(UINT nCmdShow) override;
    STDMETHODIMP Move(LPCRECT prect) override;
    STDMETHODIMP IsPageDirty() override { return m_bDirty ? S_OK : S_FALSE; }
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

protected:
    // The page's title: string TitleId of the module, through the page-window host.
    virtual std::u16string Title();
    // Sets the dirty flag and tells the site.
    void SetDirty();

    HWND m_hwnd = nullptr;
    HWND m_Dlg = nullptr;
    IPropertyPageSite* m_pPageSite = nullptr;
    BOOL m_bDirty = FALSE;
    BOOL m_bObjectSet = FALSE;
    BOOL m_bActive = FALSE;
    int m_DialogId;
    int m_TitleId;
};

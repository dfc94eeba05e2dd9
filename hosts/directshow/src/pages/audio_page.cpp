// The audio format page: 16 or 24 bits per channel through IVelmAudioPropertyPage.
#include "page_controls.h"
#include "pages.h"
#include "resource.h"

#include <velm_common_controls_init.h>
#include <velm_dialogs.h>
#include <velm_message_box.h>

using namespace velm_capture::pages;

CUnknown* WINAPI CVelmAudioPropertyPage::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    InitCommonControls();
    auto* page = new (std::nothrow) CVelmAudioPropertyPage(pUnk);
    if (!page && phr)
        *phr = E_OUTOFMEMORY;
    return page;
}

CVelmAudioPropertyPage::CVelmAudioPropertyPage(LPUNKNOWN pUnk)
    : CBasePropertyPage(u"VelmAudioPropertyPage", pUnk, IDD_AUDIO_FORMAT_PAGE, IDS_AUDIO_TITLE) {}

HRESULT CVelmAudioPropertyPage::OnConnect(IUnknown* pUnknown) {
    return QueryPageInterface(pUnknown, IID_IVelmAudioPropertyPage, &m_pAudio);
}

HRESULT CVelmAudioPropertyPage::OnDisconnect() {
    ReleasePageInterface(&m_pAudio);
    return S_OK;
}

HRESULT CVelmAudioPropertyPage::OnActivate() {
    if (m_Dlg) {
        EnableWindow(m_Dlg, m_pAudio != nullptr);
        HWND combo = GetDlgItem(m_Dlg, IDC_AUDIO_BITS);
        // The order of the two strings matters: the list position is used directly as the format
        // index, 0 for 16 bits and 1 for 24, both when selecting and when applying.
        SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(u"16 bits"));
        SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(u"24 bits"));
    }
    signed char depth = 0;
    // When the depth cannot be read, the selection and m_bitDepth are left as they were.
    if (m_pAudio && SUCCEEDED(m_pAudio->get_BitDepth(&depth))) {
        if (m_Dlg)
            SendDlgItemMessageW(m_Dlg, IDC_AUDIO_BITS, CB_SETCURSEL, WPARAM(depth), 0);
        m_bitDepth = depth;
    }
    m_bDirty = FALSE;
    return S_OK;
}

INT_PTR CVelmAudioPropertyPage::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam,
                                                 LPARAM lParam) {
    if (uMsg == WM_COMMAND && LOWORD(wParam) == IDC_AUDIO_BITS && HIWORD(wParam) == CBN_SELCHANGE) {
        SetDirty();
        return TRUE;
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

HRESULT CVelmAudioPropertyPage::OnApplyChanges() {
    if (!m_pAudio)
        return E_NOINTERFACE;
    if (!m_Dlg)
        return S_OK;
    // With nothing selected the message returns CB_ERR, which is -1. Unless m_bitDepth holds the
    // same value, it goes on to put_BitDepth, where NativeMediaType refuses the negative index and
    // the error box appears.
    const auto selection =
        static_cast<signed char>(SendDlgItemMessageW(m_Dlg, IDC_AUDIO_BITS, CB_GETCURSEL, 0, 0));
    // An unchanged choice stops here, because put_BitDepth would stop and restart an active graph
    // for nothing.
    if (selection == m_bitDepth)
        return S_OK;
    HRESULT hr = m_pAudio->put_BitDepth(selection);
    if (FAILED(hr)) {
        // Not remembered: the next Apply tries the selection again.
        MessageBoxW(m_Dlg,
                    u"This audio format doesn't accepted by input pin of current graph. Please, "
                    u"choose another format.",
                    u"Error", MB_OK | MB_ICONERROR);
        // Returning the failure before m_bitDepth is updated keeps the comparison above from
        // treating the refused choice as applied.
        return hr;
    }
    m_bitDepth = selection;
    return S_OK;
}

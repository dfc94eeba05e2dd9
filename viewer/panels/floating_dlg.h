// CFloatingDlg: the base of the floating panels. A panel is a modeless tool window owned by the
// main window; its place and shown state survive restarts in the application profile, and it
// reports user actions to its owner as WM_COMMAND(MAKEWPARAM(dialog id, code), panel window).
#pragma once

#include "panels_resource.h"

#include <afxwin.h>

// Panel notification codes (the high word of the WM_COMMAND's wParam).
enum : WORD {
    PN_CAPTURE_TOGGLE = 0,
    PN_CAMERA_APPLY = 0,
    PN_CAMERA_AUDIO = 1,
    PN_CAMERA_GRAB = 4,
    PN_CSC_APPLY = 0,
    PN_CSC_REFRESH = 1,
    PN_CSC_DEFAULTS = 2,
    PN_RGB_APPLY = 0,
    PN_RGB_ANALYZE = 1,
    PN_RGB_REFRESH = 2,
    PN_LUT_TRANSFER = 0,
    PN_LUT_LOAD = 1,
    PN_LUT_SAVE = 2,
    PN_LUT_VISIBILITY = 3,
    PN_LUT_ENABLE = 4,
    PN_TESTER_VISIBILITY = 1,
};

// Moves the window, unsized, into the work area of the monitor nearest to it.
void EnsureOnMonitor(CWnd* pWnd);
// rect moved, unsized, to the top-left corner of a stored placement's rcNormalPosition, which is
// held to the 16-bit range of window positions: a stored INT_MIN overflows nothing.
CRect MovedToStoredPosition(const CRect& rect, const RECT& stored);

// CDialog's Create is hidden on purpose: a panel is made from its own template only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class CFloatingDlg : public CDialog {
    DECLARE_DYNAMIC(CFloatingDlg)
public:
    // The panel's dialog template, also the low word of its notifications.
    virtual UINT GetID() const = 0;
    // Makes the modeless panel owned by pParent, placed and shown as the profile stored it.
    virtual BOOL Create(CWnd* pParent);

    // Sends WM_COMMAND(MAKEWPARAM(GetID(), nCode), panel) to the owner, else the parent.
    void NotifyParent(WORD nCode);

    BOOL m_bVisible;
    // Forced state for Create: > 0 show, < 0 hide, 0 as stored.
    int m_nShowState;

protected:
    // nVisibilityCode: the code sent when the panel becomes shown or is closed; -1 for none.
    CFloatingDlg(UINT nIDTemplate, BOOL bVisible, int nShowState, int nVisibilityCode = -1);

    // Enter and Escape never close a panel.
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    afx_msg BOOL OnNcCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    DECLARE_MESSAGE_MAP()

private:
    CString ProfileEntry() const;

    HWND m_hParent = nullptr;
    HWND m_hOwner = nullptr;
    int m_nVisibilityCode;
};

#pragma GCC diagnostic pop

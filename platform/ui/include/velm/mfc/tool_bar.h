// CToolBar: a row of command buttons along the top of a frame; update-UI enables and checks
// them, a click sends the button's command to the frame. With CBRS_TOOLTIPS a button held under
// the mouse shows its tooltip (the frame's OnToolTipText); with CBRS_FLYBY the frame's message
// pane shows the prompt of the button under the mouse, else of the button pressed, and the idle
// text again afterwards.
#pragma once

#include "velm/mfc/frame.h"

#include <vector>

// Each class declares its own Create, hiding the window's as callers expect.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

#define TBBS_BUTTON 0x0000
#define TBBS_SEPARATOR 0x0001
#define TBBS_CHECKBOX 0x0002
#define TBBS_CHECKED 0x0100
#define TBBS_PRESSED 0x0200
#define TBBS_DISABLED 0x0400

class VELM_API CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT nID = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = AFX_IDW_TOOLBAR);
    // One button per id; ID_SEPARATOR makes a gap.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    // Button size (image plus 7 x 7 of border by default) and image size.
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    // The strip of images, one per button that is not a separator, in order; the caller keeps
    // the bitmap.
    void SetBitmap(HBITMAP hbmImageWell) { m_hbmImageWell = hbmImageWell; }
    // Buttons and image size from the TOOLBAR resource, images from the BITMAP resource of the
    // same name (the toolbar keeps that one); FALSE when either is missing or malformed.
    BOOL LoadToolBar(LPCTSTR lpszResourceName);
    BOOL LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCEW(nIDResource)); }
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    int GetCount() const { return int(buttons_.size()); }

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

    HBITMAP m_hbmImageWell = nullptr;

private:
    struct Button {
        UINT id;
        UINT style;
        int image; // index in the strip, -1 for a separator
    };
    int HitTest(CPoint point) const;
    // The prompt of button `index` in the frame's message pane; the idle text for -1.
    void SetStatusText(int index);
    // One tool of the tooltip control per button.
    void UpdateTools();
    std::vector<Button> buttons_;
    CSize button_{23, 22};
    CSize image_{16, 15};
    int pressed_ = -1;
    int hovered_ = -1;        // the button whose prompt shows, with CBRS_FLYBY
    bool tracking_ = false;   // WM_MOUSELEAVE asked for
    HWND tips_ = nullptr;     // the tooltip control, owned by the bar
    std::vector<UINT> tools_; // its tools
    bool tips_active_ = true;
    CBitmap loaded_; // the image strip LoadToolBar made
};

#pragma GCC diagnostic pop

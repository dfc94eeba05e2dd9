// The view's mouse: the pixel read-out, the cursor over the picture, the selection and the
// context menu.
#include "frame/main_frame.h"
#include "view/child_view.h"

#include "resource.h"

#include <algorithm>

void CChildView::UpdatePixelReadout(CPoint client) {
    CMainFrame* pFrame = MainFrame();
    if (!pFrame)
        return;
    LONGLONG value = -1;
    CPoint shown;
    m_bOverPicture = false;
    const CSize image = ImageSize();
    CRect rcClient;
    GetClientRect(&rcClient);
    if (pFrame->m_Holder.m_pDecoded && rcClient.PtInRect(client)) {
        const CPoint point = ImagePoint(client);
        if (CRect(0, 0, image.cx, image.cy).PtInRect(point)) {
            m_bOverPicture = true;
            value = GetPixelValue(point);
            shown = CPoint(point.x + 1, point.y + 1);
        }
    }
    pFrame->ShowPixelInfo(shown, value);
}

CPoint CChildView::CursorPoint() const {
    CPoint point(-1, -1);
    if (GetCursorPos(&point))
        ScreenToClient(&point);
    return point;
}

BOOL CChildView::OnSetCursor(CWnd*, UINT, UINT) {
    SetCursor(m_bOverPicture && m_hPixelCursor ? m_hPixelCursor : m_hArrow);
    return TRUE;
}

void CChildView::OnMouseMove(UINT nFlags, CPoint point) {
    UpdatePixelReadout(point);
    if ((nFlags & MK_LBUTTON) && m_ptSelStart.x >= 0) {
        m_ptSelEnd = ImagePoint(point);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
}

void CChildView::OnLButtonDown(UINT nFlags, CPoint point) {
    if (nFlags != MK_LBUTTON)
        return;
    const CPoint image = ImagePoint(point);
    const CSize size = ImageSize();
    if (!CRect(0, 0, size.cx, size.cy).PtInRect(image))
        return;
    m_ptSelStart = image;
    m_ptSelEnd = CPoint(-1, -1);
    SetCapture();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// Over the view's border or scroll bars the cursor is off the picture.
void CChildView::OnNcMouseMove(UINT, CPoint point) {
    ScreenToClient(&point);
    UpdatePixelReadout(point);
}

// A dragged selection opens the hex-dump panel at its top-left pixel, then frames what the
// panel shows; a click hides the panel.
void CChildView::OnLButtonUp(UINT, CPoint) {
    ReleaseCapture();
    if (m_ptSelStart.x < 0 || m_ptSelEnd.x < 0) {
        if (m_HexDumpDlg.m_hWnd && m_HexDumpDlg.IsWindowVisible())
            m_HexDumpDlg.ShowWindow(SW_HIDE);
        RefreshHistogram();
        return;
    }
    const CPoint topLeft(std::min(m_ptSelStart.x, m_ptSelEnd.x),
                         std::min(m_ptSelStart.y, m_ptSelEnd.y));
    m_bPositioning = true;
    if (CreateHexDump()) {
        m_HexDumpDlg.ScrollToCell(topLeft.x + 1, topLeft.y + 1);
        m_HexDumpDlg.ShowWindow(SW_SHOW);
    }
    m_bPositioning = false;
    if (!m_HexDumpDlg.m_hWnd)
        return;
    m_HexDumpDlg.UpdateViewSelection();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// Menu 102 at the cursor; opened from the keyboard (-1, -1), at the view's top-left corner. The
// main window gets the command, which it offers to the view first.
void CChildView::OnContextMenu(CWnd*, CPoint point) {
    CMenu menu;
    if (!menu.LoadMenu(IDR_VIEW_POPUP))
        return;
    if (point.x == -1 && point.y == -1) {
        point = CPoint(0, 0);
        ClientToScreen(&point);
    } else {
        GetCursorPos(&point);
    }
    CWnd* pOwner = MainFrame();
    menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y,
                                       pOwner ? pOwner : this);
}

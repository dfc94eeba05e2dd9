// CChildView: the live view. It shows the main window's decoded frame at a zoom factor through an
// off-screen surface, scaling only the visible part, with a pixel grid, a selection and a pixel
// read-out in the status bar.
#pragma once

#include "panels/hex_dump/hex_dump_dlg.h"
#include "view/overlay_image.h"
#include "view/view_hints.h"

#include <afxwin.h>

#include <memory>
#include <vector>

class CMainFrame;
class CGraphView;

// Zoom limits of the view.
constexpr double kMinZoom = 0.03125;
constexpr double kMaxZoom = 128.0;

class CChildView : public CScrollView {
    DECLARE_DYNAMIC(CChildView)
public:
    CChildView();
    ~CChildView() override;

    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC* pDC) override;

    void SetZoom(double dZoom);
    double GetZoom() const { return m_dZoom; }
    BOOL IsGridOn() const { return m_bGrid; }
    // The packed pixel under an image point, or -1 (no raw copy, outside the frame or the copy).
    LONGLONG GetPixelValue(CPoint point) const;
    // Drops the scaled buffer and the main window's decoded picture.
    void ResetImage();
    // The exact device rectangle of whole image pixels covering rcVisible, with the scaled buffer
    // filled; false without a decoded picture.
    bool ScaleVisibleRect(const CRect& rcVisible, CRect& rcDevice);
    void UpdatePixelReadout(CPoint client);
    // Where the mouse cursor is now, in client coordinates.
    CPoint CursorPoint() const;
    // The moving display overlay, or null when the profile leaves it off.
    TalOverlayImage* GetOverlay() const { return m_pOverlay.get(); }
    // The selection's corners in image pixels, (-1, -1) when unset.
    CPoint m_ptSelStart{-1, -1};
    CPoint m_ptSelEnd{-1, -1};
    // Set while the view scrolls the hex-dump panel itself: the panel leaves the selection alone.
    bool m_bPositioning = false;
    // The hex-dump panel, created on first use.
    CHexDumpDlg m_HexDumpDlg{this};
    // The histogram window, or null.
    CMiniFrameWnd* m_pHistoFrame = nullptr;
    // The histogram window's view, or null.
    CGraphView* HistogramView() const;
    // The owner, or the parent when there is none.
    CMainFrame* MainFrame() const;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    // The view is a member of the main window, not a heap object.
    void PostNcDestroy() override {}
    CPoint ImagePoint(CPoint client) const;
    CPoint ClientPoint(CPoint image) const;
    CSize ImageSize() const;
    void DrawGrid(CDC& dc, const CRect& rcDevice);
    void DrawSelection(CDC& dc, const CRect& rcClient);
    UINT TrackPosition(int nBar, UINT nSBCode, UINT nPos) const;
    bool CreateHexDump();
    bool CreateHistogram();
    // Has the histogram's view count the holder's current frame.
    void RefreshHistogram();

    afx_msg void OnZoom(UINT nID);
    afx_msg void OnUpdateZoom(CCmdUI* pCmdUI);
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnZoomFit();
    afx_msg void OnGrid();
    afx_msg void OnUpdateGrid(CCmdUI* pCmdUI);
    afx_msg void OnHexDump();
    afx_msg void OnUpdateHexDump(CCmdUI* pCmdUI);
    afx_msg void OnHistogram();
    afx_msg void OnUpdateHistogram(CCmdUI* pCmdUI);
    afx_msg void OnHistogramClosed();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CDC m_dcMem;
    CBitmap m_bmMem;
    CSize m_sizeMem;
    CPen m_penGrid;
    double m_dZoom = 1.0;
    BOOL m_bGrid = FALSE;
    std::vector<BYTE> m_Scaled; // the visible part at screen scale, rows padded to 4 bytes
    int m_nScaledStride = 0;
    CRect m_rcScaledPixels; // the image pixels it covers
    bool m_bRescale = true;
    bool m_bGeometryChanged = false;
    HCURSOR m_hArrow;
    HCURSOR m_hPixelCursor;
    bool m_bOverPicture = false;
    ULONG_PTR m_nGdiplusToken = 0;
    std::unique_ptr<TalOverlayImage> m_pOverlay;
};

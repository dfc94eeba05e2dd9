/*
 * Shows the main window's decoded 24-bit picture in a scrolling, zoomable view. Points move
 * between image pixels, document positions (image pixels times the zoom) and client positions
 * (document less the scroll offset). OnUpdate reads the hint to decide whether the frame, the
 * layout or the whole picture is new, and marks the scaled buffer stale. Painting then has
 * ScaleVisibleRect refill that buffer if needed, composes picture, grid, selection and overlay on
 * a memory surface, and copies the result to the window. The surface comes from
 * OnWindowPosChanged, and until it exists OnDraw paints the picture area black.
 */
#include "view/child_view.h"

#include "frame/main_frame.h"
#include "panels/histogram/graph_view.h"
#include "resource.h"

#include <gdiplus.h>
#include <ippi.h>

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CChildView, CScrollView)

BEGIN_MESSAGE_MAP(CChildView, CScrollView)
ON_COMMAND_RANGE(ID_ZOOM_25, ID_ZOOM_400, OnZoom)
ON_UPDATE_COMMAND_UI_RANGE(ID_ZOOM_25, ID_ZOOM_400, OnUpdateZoom)
ON_COMMAND(ID_ZOOM_IN, OnZoomIn)
ON_COMMAND(ID_ZOOM_OUT, OnZoomOut)
ON_COMMAND(ID_ZOOM_FIT, OnZoomFit)
ON_COMMAND(ID_VIEW_GRID, OnGrid)
ON_UPDATE_COMMAND_UI(ID_VIEW_GRID, OnUpdateGrid)
ON_COMMAND(ID_VIEW_HEX_DUMP, OnHexDump)
ON_UPDATE_COMMAND_UI(ID_VIEW_HEX_DUMP, OnUpdateHexDump)
ON_COMMAND(ID_VIEW_HISTOGRAM, OnHistogram)
ON_UPDATE_COMMAND_UI(ID_VIEW_HISTOGRAM, OnUpdateHistogram)
ON_COMMAND(ID_HISTOGRAM_CLOSED, OnHistogramClosed)
ON_WM_ERASEBKGND()
ON_WM_WINDOWPOSCHANGED()
ON_WM_TIMER()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEMOVE()
ON_WM_NCMOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

namespace {

const COLORREF kGridColour = RGB(0, 0, 64);
const COLORREF kSelectionColour = RGB(255, 255, 0);
// Moves the display overlay 25 times a second.
const UINT_PTR IDT_OVERLAY = 1;

} // namespace

CChildView::CChildView()
    : m_hArrow(LoadCursorW(nullptr, IDC_ARROW)),
      m_hPixelCursor(LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDC_PIXEL))) {
    m_penGrid.CreatePen(PS_SOLID, 0, kGridColour);
    // GDI+ has to be running before any of its objects is made, so startup precedes the overlay.
    const Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_nGdiplusToken, &input, nullptr);
    m_pOverlay = std::make_unique<TalOverlayImage>();
    // An overlay that is not enabled is dropped at once, so a null m_pOverlay is the one test for
    // "no overlay" in the rest of the class.
    if (!m_pOverlay->IsEnable())
        m_pOverlay.reset();
}

CChildView::~CChildView() {
    // GDI+ objects must be gone before GdiplusShutdown, so the overlay is released here instead of
    // by the member destructors, which run after this body.
    m_pOverlay.reset();
    Gdiplus::GdiplusShutdown(m_nGdiplusToken);
    if (m_HexDumpDlg.m_hWnd)
        m_HexDumpDlg.DestroyWindow();
    if (CMainFrame* pFrame = MainFrame())
        pFrame->m_Holder.FreeDecoded();
}

BOOL CChildView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CScrollView::PreCreateWindow(cs))
        return FALSE;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    cs.style &= ~WS_BORDER;
    // The null brush keeps Windows from erasing the background itself; OnEraseBkgnd paints just
    // the part outside the picture.
    cs.lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, m_hArrow, nullptr);
    return TRUE;
}

// Returns null while there is no window handle, so callers check the result. The cast is
// unchecked: the view's owner or parent has to be a CMainFrame.
CMainFrame* CChildView::MainFrame() const {
    if (!m_hWnd)
        return nullptr;
    CWnd* pOwner = GetOwner();
    return static_cast<CMainFrame*>(pOwner ? pOwner : GetParent());
}

CSize CChildView::ImageSize() const {
    CMainFrame* pFrame = MainFrame();
    if (!pFrame)
        return CSize(0, 0);
    const ORVSDI_CameraStatus& status = pFrame->m_Holder.m_CameraData.CameraStatus;
    return CSize(status.Width, status.Height);
}

// Floor, not truncation, sends a point just left of or above the picture to -1 instead of pixel 0.
// At zoom 4 with scroll 10, client x 7 gives 17 / 4 = 4.25, so pixel 4.
CPoint CChildView::ImagePoint(CPoint client) const {
    const CPoint scroll = GetScrollPosition();
    return CPoint(int(std::floor((client.x + scroll.x) / m_dZoom)),
                  int(std::floor((client.y + scroll.y) / m_dZoom)));
}

// Gives the top-left corner of an image pixel on screen, not the point ImagePoint started from: at
// zoom 4 with scroll 10, pixel 4 starts at client x 16 - 10 = 6.
CPoint CChildView::ClientPoint(CPoint image) const {
    const CPoint scroll = GetScrollPosition();
    return CPoint(int(std::floor(image.x * m_dZoom)) - scroll.x,
                  int(std::floor(image.y * m_dZoom)) - scroll.y);
}

void CChildView::ResetImage() {
    m_Scaled.clear();
    m_bRescale = true;
    if (CMainFrame* pFrame = MainFrame())
        pFrame->m_Holder.FreeDecoded();
}

void CChildView::OnUpdate(CView*, LPARAM, CObject* pHint) {
    // A new frame of the same geometry: the scroll sizes stay, and just the contents of the scaled
    // buffer go stale.
    if (pHint && pHint->IsKindOf(RUNTIME_CLASS(CImageReadyHint))) {
        m_bRescale = true;
        if (m_HexDumpDlg.m_hWnd && m_HexDumpDlg.IsWindowVisible()) {
            // The flag is set by a layout update and cleared here, so cells are sized once, on the
            // first frame that arrives while the panel is visible.
            if (m_bGeometryChanged)
                m_HexDumpDlg.AutoSizeCells();
            m_bGeometryChanged = false;
            m_HexDumpDlg.Invalidate();
        }
        // RDW_UPDATENOW paints before the call returns, so the picture is on screen before the
        // histogram and the read-out are refreshed.
        RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
        if (CGraphView* pGraphs = HistogramView(); pGraphs && m_pHistoFrame->IsWindowVisible())
            pGraphs->OnUpdate(this, 0, pHint);
        UpdatePixelReadout(CursorPoint());
        return;
    }
    // No hint means a new picture, so the decoded one is dropped too. CUpdateViewHint keeps it and
    // redoes the layout; other hints are ignored.
    if (!pHint)
        ResetImage();
    else if (!pHint->IsKindOf(RUNTIME_CLASS(CUpdateViewHint)))
        return;
    const CSize image = ImageSize();
    SetScrollSizes(MM_TEXT,
                   CSize(int(std::ceil(image.cx * m_dZoom)), int(std::ceil(image.cy * m_dZoom))));
    Invalidate();
    // The cache test in ScaleVisibleRect compares image pixels, not the zoom, so the buffer must
    // be emptied here or a zoom change could show pixels at the old scale.
    m_Scaled.clear();
    if (m_HexDumpDlg.m_hWnd) {
        CGridCtrl& grid = m_HexDumpDlg.Grid();
        // The extra row and column are the fixed headers, so image pixel (x, y) belongs to grid
        // cell (x + 1, y + 1).
        grid.SetRowCount(image.cy + 1);
        grid.SetColumnCount(image.cx + 1);
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
        if (m_HexDumpDlg.IsWindowVisible())
            m_HexDumpDlg.Invalidate();
    }
    m_bGeometryChanged = true;
}

bool CChildView::ScaleVisibleRect(const CRect& rcVisible, CRect& rcDevice) {
    CMainFrame* pFrame = MainFrame();
    if (!pFrame || !pFrame->m_Holder.m_pDecoded)
        return false;
    const CFrameHolder& holder = pFrame->m_Holder;
    // Rounds outwards to whole image pixels, then back to the screen area they fill. At zoom 4, a
    // visible span of 10 to 50 covers pixels 2 to 13, which gives a device span of 8 to 52.
    const CRect pixels(
        int(std::floor(rcVisible.left / m_dZoom)), int(std::floor(rcVisible.top / m_dZoom)),
        int(std::ceil(rcVisible.right / m_dZoom)), int(std::ceil(rcVisible.bottom / m_dZoom)));
    rcDevice =
        CRect(int(std::floor(pixels.left * m_dZoom)), int(std::floor(pixels.top * m_dZoom)),
              int(std::ceil(pixels.right * m_dZoom)), int(std::ceil(pixels.bottom * m_dZoom)));
    if (pixels.IsRectEmpty() || rcDevice.IsRectEmpty())
        return false;
    // Reuses the buffer when nothing marked it stale and the same pixels are in view, as on a
    // repaint for the overlay or the selection.
    if (!m_bRescale && !m_Scaled.empty() && pixels == m_rcScaledPixels)
        return true;
    // DIB rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (120 + 31) / 32 *
    // 4 gives 16.
    const int stride = (rcDevice.Width() * 24 + 31) / 32 * 4;
    const size_t size = size_t(rcDevice.Height()) * size_t(stride);
    if (m_rcScaledPixels.Width() != pixels.Width() ||
        m_rcScaledPixels.Height() != pixels.Height() || m_nScaledStride != stride ||
        m_Scaled.size() != size) {
        m_Scaled.clear();
        m_bRescale = true;
    }
    m_Scaled.resize(size);
    m_nScaledStride = stride;
    m_rcScaledPixels = pixels;
    const CSize image = ImageSize();
    // At 1:1 the device rectangle equals the pixel rectangle, so a plain copy starting at the
    // first visible pixel is enough.
    if (m_dZoom == 1.0) {
        const BYTE* src = holder.m_pDecoded + size_t(pixels.top) * size_t(holder.m_nDecodedStride) +
                          3 * size_t(pixels.left);
        ippiCopy_8u_C3R(src, holder.m_nDecodedStride, m_Scaled.data(), stride,
                        IppiSize{pixels.Width(), pixels.Height()});
    } else {
        // Nearest-neighbour sampling keeps each enlarged pixel a block of one colour, so the grid
        // lines fall between real pixel values.
        ippiResize_8u_C3R(
            holder.m_pDecoded, IppiSize{int(image.cx), int(image.cy)}, holder.m_nDecodedStride,
            IppiRect{pixels.left, pixels.top, pixels.Width(), pixels.Height()}, m_Scaled.data(),
            stride, IppiSize{rcDevice.Width(), rcDevice.Height()}, m_dZoom, m_dZoom, IPPI_INTER_NN);
    }
    m_bRescale = false;
    return true;
}

void CChildView::OnDraw(CDC* pDC) {
    if (!IsWindowVisible())
        return;
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    const CSize total = GetTotalSize();
    CRect visible = client;
    visible.OffsetRect(scroll);
    visible.IntersectRect(visible, CRect(0, 0, total.cx, total.cy));
    // The bounds differ after a scroll, zoom or resize. Setting the timer again under the same id
    // restarts it and does not add a second one.
    if (m_pOverlay && m_pOverlay->GetBounds() != visible) {
        m_pOverlay->SetBounds(visible);
        SetTimer(IDT_OVERLAY, 40, nullptr);
    }

    CMainFrame* pFrame = MainFrame();
    CRect device;
    if (pFrame && m_dcMem.m_hDC && ScaleVisibleRect(visible, device)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = device.Width();
        // A negative height marks the rows as top-down, the order in which ScaleVisibleRect stores
        // them.
        info.bmiHeader.biHeight = -device.Height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        // The memory surface is addressed in client coordinates, while pDC has been shifted by
        // CScrollView to document coordinates. That is why the final BitBlt writes to device but
        // reads from onClient.
        CRect onClient = device;
        onClient.OffsetRect(-scroll.x, -scroll.y);
        SetDIBitsToDevice(m_dcMem.m_hDC, onClient.left, onClient.top, DWORD(device.Width()),
                          DWORD(device.Height()), 0, 0, 0, UINT(device.Height()), m_Scaled.data(),
                          &info, DIB_RGB_COLORS);
        if (m_dZoom >= 4 && m_bGrid)
            DrawGrid(m_dcMem, onClient);
        if (m_ptSelStart.x >= 0 && m_ptSelEnd.x >= 0) {
            // The corners may come in either order and both are included, hence the + 1: corners 7
            // and 5 give 5 to 8, covering pixels 5, 6 and 7.
            CRect sel(std::min(m_ptSelStart.x, m_ptSelEnd.x),
                      std::min(m_ptSelStart.y, m_ptSelEnd.y),
                      std::max(m_ptSelStart.x, m_ptSelEnd.x) + 1,
                      std::max(m_ptSelStart.y, m_ptSelEnd.y) + 1);
            DrawSelection(m_dcMem,
                          CRect(ClientPoint(sel.TopLeft()), ClientPoint(sel.BottomRight())));
        }
        if (m_pOverlay)
            m_pOverlay->Draw(m_dcMem.m_hDC);
        pDC->BitBlt(device.left, device.top, device.Width(), device.Height(), &m_dcMem,
                    onClient.left, onClient.top, SRCCOPY);
        return;
    }
    // Without a decoded picture or a memory surface, the picture area is filled with black and the
    // overlay is drawn straight to the window.
    pDC->FillSolidRect(&visible, RGB(0, 0, 0));
    if (m_pOverlay)
        m_pOverlay->Draw(pDC->m_hDC);
}

// Draws a line along the left and top edge of each pixel in m_rcScaledPixels, so ScaleVisibleRect
// must have run first for the current scroll position.
void CChildView::DrawGrid(CDC& dc, const CRect& rcDevice) {
    CPen* pOld = dc.SelectObject(&m_penGrid);
    for (int x = m_rcScaledPixels.left; x < m_rcScaledPixels.right; ++x) {
        const int cx = ClientPoint(CPoint(x, 0)).x;
        dc.MoveTo(cx, rcDevice.top);
        dc.LineTo(cx, rcDevice.bottom);
    }
    for (int y = m_rcScaledPixels.top; y < m_rcScaledPixels.bottom; ++y) {
        const int cy = ClientPoint(CPoint(0, y)).y;
        dc.MoveTo(rcDevice.left, cy);
        dc.LineTo(rcDevice.right, cy);
    }
    dc.SelectObject(pOld);
}

// The frame is 2 units thick and lies wholly outside rcClient, leaving the selected pixels
// uncovered. The top and bottom strips include the corners; the side strips fill the height
// between them.
void CChildView::DrawSelection(CDC& dc, const CRect& rcClient) {
    CRect outer = rcClient;
    outer.InflateRect(2, 2);
    dc.FillSolidRect(outer.left, outer.top, outer.Width(), 2, kSelectionColour);
    dc.FillSolidRect(outer.left, rcClient.bottom, outer.Width(), 2, kSelectionColour);
    dc.FillSolidRect(outer.left, rcClient.top, 2, rcClient.Height(), kSelectionColour);
    dc.FillSolidRect(rcClient.right, rcClient.top, 2, rcClient.Height(), kSelectionColour);
}

// Keeps the image pixel at the middle of the view in the middle. For a 200-pixel-wide image in a
// 400-wide client at zoom 1, the middle of the picture is pixel 100; at zoom 4 the scroll target
// is 400 - 200 = 200, which puts that pixel at client x 200.
void CChildView::SetZoom(double dZoom) {
    dZoom = std::clamp(dZoom, kMinZoom, kMaxZoom);
    CRect client;
    GetClientRect(&client);
    const CSize total = GetTotalSize();
    const CSize half(std::min(client.Width(), int(total.cx)) / 2,
                     std::min(client.Height(), int(total.cy)) / 2);
    // Has to run before m_dZoom changes, because ImagePoint uses the old zoom and scroll position.
    const CPoint centre = ImagePoint(CPoint(half.cx, half.cy));
    m_dZoom = dZoom;
    const CSize image = ImageSize();
    // The new scroll range must be in place before ScrollToPosition, which works within the
    // current range.
    SetScrollSizes(MM_TEXT,
                   CSize(int(std::ceil(image.cx * m_dZoom)), int(std::ceil(image.cy * m_dZoom))));
    const CPoint target(int(std::floor(centre.x * m_dZoom)) - client.Width() / 2,
                        int(std::floor(centre.y * m_dZoom)) - client.Height() / 2);
    ScrollToPosition(CPoint(std::max(0, int(target.x)), std::max(0, int(target.y))));
    CUpdateViewHint hint;
    OnUpdate(nullptr, 0, &hint);
}

void CChildView::OnZoom(UINT nID) {
    // Relies on the command ids being consecutive, each doubling the zoom: the third one gives
    // 0.25 * 4 = 1.0.
    SetZoom(0.25 * double(1 << (nID - ID_ZOOM_25)));
}

void CChildView::OnUpdateZoom(CCmdUI* pCmdUI) {
    // Exact comparison works because these factors are powers of two, held exactly in a double; a
    // zoom from OnZoomFit that matches none of them leaves all the items unchecked.
    pCmdUI->SetCheck(m_dZoom == 0.25 * double(1 << (pCmdUI->m_nID - ID_ZOOM_25)));
}

void CChildView::OnZoomIn() {
    SetZoom(m_dZoom * 2);
}

void CChildView::OnZoomOut() {
    SetZoom(m_dZoom * 0.5);
}

void CChildView::OnZoomFit() {
    const CSize image = ImageSize();
    if (image.cx <= 0 || image.cy <= 0)
        return;
    CRect client;
    GetClientRect(&client);
    // The smaller ratio makes both sides fit: a 1600 x 900 image in an 800 x 600 client gives 0.5
    // and about 0.67, so 0.5 is used, within SetZoom's limits.
    SetZoom(std::min(double(client.Height()) / image.cy, double(client.Width()) / image.cx));
}

void CChildView::OnGrid() {
    // Below zoom 4 the setting cannot be changed, but it is kept: OnDraw hides the grid and shows
    // it again once the zoom is back at 4.
    if (m_dZoom < 4)
        return;
    m_bGrid = !m_bGrid;
    CUpdateViewHint hint;
    OnUpdate(nullptr, 0, &hint);
}

void CChildView::OnUpdateGrid(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_dZoom >= 4);
    pCmdUI->SetCheck(m_bGrid);
}

// Fills just the strips right of and below the picture and leaves the rest to OnDraw, which avoids
// flicker. The scroll offset is subtracted because this DC is in client coordinates.
BOOL CChildView::OnEraseBkgnd(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    const CSize total = GetTotalSize();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const int right = int(total.cx) - scroll.x;
    const int bottom = int(total.cy) - scroll.y;
    if (right < client.right)
        pDC->FillSolidRect(std::max(0, right), 0, client.right - std::max(0, right),
                           client.Height(), face);
    if (bottom < client.bottom)
        pDC->FillSolidRect(0, std::max(0, bottom), client.Width(),
                           client.bottom - std::max(0, bottom), face);
    return TRUE;
}

void CChildView::OnWindowPosChanged(WINDOWPOS* lpwndpos) {
    CScrollView::OnWindowPosChanged(lpwndpos);
    if (!m_dcMem.m_hDC) {
        CClientDC dc(this);
        m_dcMem.CreateCompatibleDC(&dc);
    }
    CRect client;
    GetClientRect(&client);
    // A move without a change of size keeps the existing surface.
    if (m_bmMem.m_hObject && m_sizeMem == client.Size())
        return;
    m_bmMem.DeleteObject();
    m_Scaled.clear();
    CClientDC dc(this);
    // At least 1 x 1, so a window with an empty client area still gets a bitmap, while m_sizeMem
    // keeps the true client size for the comparison above.
    m_bmMem.CreateCompatibleBitmap(&dc, std::max(1, client.Width()), std::max(1, client.Height()));
    m_dcMem.SelectObject(&m_bmMem);
    m_sizeMem = client.Size();
}

// The display overlay, when there is one, moves on this timer.
void CChildView::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != IDT_OVERLAY || !m_pOverlay)
        return;
    m_pOverlay->Step();
    // Leads to a repaint in OnDraw; the scaled picture is not marked stale, so it can be reused.
    Invalidate();
}

// While the thumb is dragged, the 32-bit track position instead of the message's 16 bits.
UINT CChildView::TrackPosition(int nBar, UINT nSBCode, UINT nPos) const {
    if (nSBCode != SB_THUMBTRACK && nSBCode != SB_THUMBPOSITION)
        return nPos;
    // Scroll messages carry 16 bits, so a position of 70000, easily reached at high zoom, would
    // arrive as 4464.
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_TRACKPOS;
    return ::GetScrollInfo(m_hWnd, nBar, &info) ? UINT(info.nTrackPos) : nPos;
}

void CChildView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    CScrollView::OnHScroll(nSBCode, TrackPosition(SB_HORZ, nSBCode, nPos), pScrollBar);
}

void CChildView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    CScrollView::OnVScroll(nSBCode, TrackPosition(SB_VERT, nSBCode, nPos), pScrollBar);
}

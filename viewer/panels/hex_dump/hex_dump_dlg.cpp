/*
 * Sets up a grid with a header row and column around one cell per pixel, and ties what it shows to
 * the view's selection. Cell contents come through GridCallback, which passes each request to
 * GetCellInfo. Sizing the cells, resizing the panel and the end of a scroll lead to
 * UpdateViewSelection, which writes the visible range into the view and repaints it. While the
 * view is positioning, its selection is left alone.
 */
#include "panels/hex_dump/hex_dump_dlg.h"

#include "frame/main_frame.h"
#include "view/child_view.h"

#include <algorithm>
#include <string_view>

IMPLEMENT_DYNAMIC(CHexDumpDlg, CDialog)

BEGIN_MESSAGE_MAP(CHexDumpDlg, CDialog)
ON_WM_SIZE()
ON_NOTIFY(GVN_ENDSCROLL, IDC_HEX_GRID, OnGridEndScroll)
END_MESSAGE_MAP()

namespace {

const int kCellWidth = 28;
const std::u16string_view kCellFace = u"Courier New";
// The widest text of a data cell.
const char16_t kWidestCell[] = u"Y  ####\nCr ####\nCb ####";

} // namespace

CHexDumpDlg::CHexDumpDlg(CChildView* pView) : CDialog(IDD, pView), m_pView(pView) {}

BOOL CHexDumpDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Grid.SubclassDlgItem(IDC_HEX_GRID, this);
    for (BOOL bFixedRow : {FALSE, TRUE})
        for (BOOL bFixedCol : {FALSE, TRUE}) {
            CGridDefaultCell* pCell = m_Grid.GetDefaultCell(bFixedRow, bFixedCol);
            pCell->SetWidth(kCellWidth);
            // Headers are centred both ways; data and corner cells horizontally.
            pCell->SetFormat(bFixedRow != bFixedCol ? DT_CENTER | DT_VCENTER : DT_CENTER);
            // The name is cleared before the copy, which writes no terminator; the zeros left
            // behind it end the string.
            LOGFONTW lf = *pCell->GetFont();
            std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
            std::copy(kCellFace.begin(), kCellFace.end(), lf.lfFaceName);
            pCell->SetFont(&lf);
        }
    m_Grid.SetEditable(FALSE);
    m_Grid.EnableSelection(FALSE);
    m_Grid.SetRowResize(FALSE);
    m_Grid.SetColumnResize(FALSE);
    m_Grid.EnableToolTips(TRUE);
    m_Grid.SetVirtualMode(TRUE);
    // The grid hands this pointer back to GridCallback; it stays valid because the grid is a
    // member of the dialog.
    m_Grid.SetCallbackFunc(GridCallback, reinterpret_cast<LPARAM>(this));

    const ORVSDI_CameraStatus& status = m_pView->MainFrame()->m_Holder.m_CameraData.CameraStatus;
    // One more than the frame's size each way, for the header row and column.
    m_Grid.SetRowCount(status.Height + 1);
    m_Grid.SetColumnCount(status.Width + 1);
    m_Grid.SetFixedRowCount(1);
    m_Grid.SetFixedColumnCount(1);
    CRect client;
    GetClientRect(&client);
    m_Grid.MoveWindow(&client);
    AutoSizeCells();
    return TRUE;
}

BOOL CALLBACK CHexDumpDlg::GridCallback(GV_DISPINFO* pDispInfo, LPARAM lParam) {
    return reinterpret_cast<CHexDumpDlg*>(lParam)->GetCellInfo(pDispInfo);
}

void CHexDumpDlg::ScrollToCell(int nCol, int nRow) {
    // Positions are pixels of scrolled cells, so fixed ones are not counted: with columns 60 wide,
    // column 5 lies at 4 * 60 = 240. The sums are 64-bit and cut at INT_MAX for the scroll bar.
    long long x = 0, y = 0;
    for (int c = m_Grid.GetFixedColumnCount(); c < nCol; ++c)
        x += m_Grid.GetColumnWidth(c);
    for (int r = m_Grid.GetFixedRowCount(); r < nRow; ++r)
        y += m_Grid.GetRowHeight(r);
    m_Grid.SetScrollPos32(SB_HORZ, int(std::min<long long>(x, INT_MAX)));
    m_Grid.SetScrollPos32(SB_VERT, int(std::min<long long>(y, INT_MAX)));
    m_Grid.Refresh();
}

void CHexDumpDlg::AutoSizeCells() {
    const int nRows = m_Grid.GetRowCount();
    const int nCols = m_Grid.GetColumnCount();
    if (nRows <= 1 || nCols <= 1)
        return;
    // The last column and the last row carry the largest header numbers, so their extents fit the
    // other headers too.
    const CSize colHeader = m_Grid.GetCellExtent(0, nCols - 1);
    const CSize rowHeader = m_Grid.GetCellExtent(nRows - 1, 0);
    m_Grid.SetRowHeight(0, colHeader.cy);
    m_Grid.SetColumnWidth(0, rowHeader.cx);
    const CSize text = m_Grid.GetTextExtent(1, 1, kWidestCell);
    const int width = std::max(int(colHeader.cx), int(text.cx) + 1);
    const int height = std::max(int(rowHeader.cy), int(text.cy) + 1);
    for (int c = 1; c < nCols; ++c)
        m_Grid.SetColumnWidth(c, width);
    for (int r = 1; r < nRows; ++r)
        m_Grid.SetRowHeight(r, height);
    UpdateViewSelection();
}

void CHexDumpDlg::UpdateViewSelection() {
    if (!m_Grid.m_hWnd || m_pView->m_bPositioning)
        return;
    const CCellRange cells = m_Grid.GetVisibleNonFixedCellRange();
    if (cells.IsValid()) {
        // Cell 1 is pixel 0, because of the headers.
        m_pView->m_ptSelStart = CPoint(cells.GetMinCol() - 1, cells.GetMinRow() - 1);
        m_pView->m_ptSelEnd = CPoint(cells.GetMaxCol() - 1, cells.GetMaxRow() - 1);
    } else {
        m_pView->m_ptSelStart = m_pView->m_ptSelEnd = CPoint(-1, -1);
    }
    m_pView->Invalidate();
}

void CHexDumpDlg::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has attached the grid.
    if (!m_Grid.m_hWnd)
        return;
    m_Grid.MoveWindow(0, 0, cx, cy);
    UpdateViewSelection();
}

void CHexDumpDlg::OnGridEndScroll(NMHDR*, LRESULT*) {
    UpdateViewSelection();
}

// Closing hides the panel and takes the frame off the view.
void CHexDumpDlg::OnCancel() {
    // CDialog::OnCancel is not called, so the window is only hidden and keeps its grid.
    ShowWindow(SW_HIDE);
    if (m_pView->m_bPositioning)
        return;
    m_pView->m_ptSelStart = m_pView->m_ptSelEnd = CPoint(-1, -1);
    m_pView->Invalidate();
}

// The view's keys work while the panel is active.
BOOL CHexDumpDlg::PreTranslateMessage(MSG* pMsg) {
    // The view is asked first; a key it takes never reaches the dialog's own handling of Tab,
    // Enter or Esc.
    return m_pView->PreTranslateMessage(pMsg) || CDialog::PreTranslateMessage(pMsg);
}

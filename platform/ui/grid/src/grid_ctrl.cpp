// CGridCtrl: its window class, rows, columns, sizes, default cells and cell information.
#include "velm/mfc/grid_ctrl.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CGridCtrl, CWnd)

BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
ON_WM_GETDLGCODE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

struct CGridCtrl::CachedFont {
    // The description is the key that FontFor() searches by; the font beside it was created from
    // exactly that description.
    LOGFONTW lf;
    CFont font;
};

namespace {

constexpr SIZE kDefaultCellSize{60, 20};

// Everything before the face name is compared as bytes, but the name only up to its terminator, so
// leftover characters after it do not make two equal fonts look different.
bool same_font(const LOGFONTW& a, const LOGFONTW& b) {
    return std::memcmp(&a, &b, offsetof(LOGFONTW, lfFaceName)) == 0 &&
           std::u16string_view(a.lfFaceName) == std::u16string_view(b.lfFaceName);
}

} // namespace

CGridDefaultCell::CGridDefaultCell(BOOL bFixed)
    : m_size(kDefaultCellSize),
      m_nFormat(bFixed ? DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX
                       : DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX),
      m_crFgClr(GetSysColor(bFixed ? COLOR_BTNTEXT : COLOR_WINDOWTEXT)),
      m_crBkClr(GetSysColor(bFixed ? COLOR_BTNFACE : COLOR_WINDOW)), m_lfFont{} {
    // Negative, so this is the character height in pixels and not the height of the line.
    m_lfFont.lfHeight = -11;
    m_lfFont.lfWeight = FW_NORMAL;
    std::u16string_view face(u"MS Sans Serif");
    std::copy(face.begin(), face.end(), m_lfFont.lfFaceName);
}

// No window exists yet, so the setters only record counts and sizes and their calls to
// ResetScrollBars() return at once. The totals are set before the fixed counts, which would
// otherwise have to add rows and columns themselves.
CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols) {
    RegisterWindowClass();
    SetRowCount(nRows);
    SetColumnCount(nCols);
    SetFixedRowCount(nFixedRows);
    SetFixedColumnCount(nFixedCols);
}

// Defined here because CachedFont is complete only in this file, and destroying the font cache
// needs the complete type.
CGridCtrl::~CGridCtrl() = default;

BOOL CGridCtrl::RegisterWindowClass() {
    WNDCLASSEXW wc{};
    // Every grid constructed comes through here, so a class that is already registered counts as
    // success.
    if (GetClassInfoExW(nullptr, GRIDCTRL_CLASSNAME, &wc))
        return TRUE;
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS; // found whichever module's template names it
    // MFC puts its own window procedure in place when it attaches to the window, so the class
    // itself needs only the default one.
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = GRIDCTRL_CLASSNAME;
    return RegisterClassExW(&wc) != 0;
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
    if (!CWnd::Create(GRIDCTRL_CLASSNAME, nullptr, dwStyle, rect, pParentWnd, nID))
        return FALSE;
    // The counts may have been set before there was a window to carry scroll bars, so the bars get
    // their ranges now.
    ResetScrollBars();
    return TRUE;
}

void CGridCtrl::OnDestroy() {
    if (m_hToolTip)
        ::DestroyWindow(m_hToolTip);
    // Cleared so that EnsureToolTip() makes a new tooltip if this object gets another window.
    m_hToolTip = nullptr;
    CWnd::OnDestroy();
}

// --- Rows and columns ---

// New rows or columns take the size of their kind's default cell; the fixed count, the selection
// and the focus stay within the new count.
BOOL CGridCtrl::ResizeAxis(std::vector<int>& sizes, int& nFixed, int n, bool bRows) {
    if (n < 0)
        return FALSE;
    int old = int(sizes.size());
    sizes.resize(size_t(n));
    for (int i = old; i < n; ++i) {
        const CGridDefaultCell& def =
            i < nFixed ? (bRows ? m_cellFixedRowDef : m_cellFixedColDef) : m_cellDefault;
        sizes[size_t(i)] = bRows ? def.GetHeight() : def.GetWidth();
    }
    // Keeps the fixed count from exceeding the total: cutting 10 rows with 2 fixed down to 1
    // leaves 1 fixed row.
    nFixed = std::min(nFixed, n);
    // The selection is dropped on every successful call, even when the axis grows, whereas the
    // focus goes only if its own row or column no longer exists: with n = 5, a focus at index 5 is
    // cleared and one at 4 stays.
    m_selection = CCellRange();
    if ((bRows ? m_idFocus.row : m_idFocus.col) >= n)
        m_idFocus = CCellID();
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::SetRowCount(int nRows) {
    return ResizeAxis(m_rowHeights, m_nFixedRows, nRows, true);
}

BOOL CGridCtrl::SetColumnCount(int nCols) {
    return ResizeAxis(m_colWidths, m_nFixedCols, nCols, false);
}

BOOL CGridCtrl::SetFixedRowCount(int nFixedRows) {
    // More fixed rows than rows makes the grid grow: asking for 3 fixed rows in a grid of 1 row
    // first sets the row count to 3. Asking for fewer fixed rows never removes a row.
    if (nFixedRows < 0 || (nFixedRows > GetRowCount() && !SetRowCount(nFixedRows)))
        return FALSE;
    // Only the boundary moves; rows that become fixed or stop being fixed keep their heights.
    m_nFixedRows = nFixedRows;
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int nFixedCols) {
    if (nFixedCols < 0 || (nFixedCols > GetColumnCount() && !SetColumnCount(nFixedCols)))
        return FALSE;
    m_nFixedCols = nFixedCols;
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::SetRowHeight(int nRow, int height) {
    // Height 0 is allowed and hides the row, since a cell without pixels is passed over when a
    // position is looked up.
    if (nRow < 0 || nRow >= GetRowCount() || height < 0)
        return FALSE;
    m_rowHeights[size_t(nRow)] = height;
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::SetColumnWidth(int nCol, int width) {
    if (nCol < 0 || nCol >= GetColumnCount() || width < 0)
        return FALSE;
    m_colWidths[size_t(nCol)] = width;
    ResetScrollBars();
    return TRUE;
}

int CGridCtrl::GetRowHeight(int nRow) const {
    // An index outside the grid gives -1, not 0, so code that adds up sizes has to stay within the
    // count.
    return nRow >= 0 && nRow < GetRowCount() ? m_rowHeights[size_t(nRow)] : -1;
}

int CGridCtrl::GetColumnWidth(int nCol) const {
    return nCol >= 0 && nCol < GetColumnCount() ? m_colWidths[size_t(nCol)] : -1;
}

namespace {

// Adds in 64 bits because many rows of ordinary height can exceed an int; a `to` beyond the end is
// cut to the vector's size.
long long sum(const std::vector<int>& sizes, size_t from, size_t to) {
    long long total = 0;
    for (size_t i = from; i < to && i < sizes.size(); ++i)
        total += sizes[i];
    return total;
}

} // namespace

int CGridCtrl::GetFixedRowHeight() const {
    return int(sum(m_rowHeights, 0, size_t(m_nFixedRows)));
}

int CGridCtrl::GetFixedColumnWidth() const {
    return int(sum(m_colWidths, 0, size_t(m_nFixedCols)));
}

long long CGridCtrl::GetVirtualHeight() const {
    // Covers the scrolled rows only, which is the length the vertical scroll bar has to span.
    return sum(m_rowHeights, size_t(m_nFixedRows), m_rowHeights.size());
}

long long CGridCtrl::GetVirtualWidth() const {
    return sum(m_colWidths, size_t(m_nFixedCols), m_colWidths.size());
}

CGridDefaultCell* CGridCtrl::GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) {
    if (bFixedRow && bFixedCol)
        return &m_cellFixedRowColDef;
    if (bFixedRow)
        return &m_cellFixedRowDef;
    return bFixedCol ? &m_cellFixedColDef : &m_cellDefault;
}

// --- Cell information ---

void CGridCtrl::SetCallbackFunc(GRIDCALLBACK pCallback, LPARAM lParam) {
    // The parameter is handed back unchanged on each call, so whatever it refers to must live as
    // long as the callback stays set.
    m_pfnCallback = pCallback;
    m_lParam = lParam;
}

// Builds the cell from its default cell, then lets the callback overwrite any of it in virtual
// mode. Painting, measuring and the tooltip all come through here, so the callback runs often and
// should be quick.
BOOL CGridCtrl::GetItem(GV_ITEM* pItem) const {
    int row = pItem->row, col = pItem->col;
    if (row < 0 || row >= GetRowCount() || col < 0 || col >= GetColumnCount())
        return FALSE;
    // GetDefaultCell() is not const because it returns a cell for editing; here the cell is only
    // read.
    auto* self = const_cast<CGridCtrl*>(this);
    const CGridDefaultCell& def = *self->GetDefaultCell(row < m_nFixedRows, col < m_nFixedCols);
    GV_DISPINFO info{NMHDR{m_hWnd, UINT_PTR(m_hWnd ? GetDlgCtrlID() : 0), 0}, GV_ITEM{}};
    info.item.row = row;
    info.item.col = col;
    info.item.nFormat = def.GetFormat();
    info.item.crBkClr = def.GetBackClr();
    info.item.crFgClr = def.GetTextClr();
    info.item.lfFont = *def.GetFont();
    if (m_bVirtualMode && m_pfnCallback)
        m_pfnCallback(&info, m_lParam);
    *pItem = info.item;
    pItem->row = row; // the cell asked for, whatever the callback did
    pItem->col = col;
    return TRUE;
}

// Returns the cached font for this description, creating it on first use. The cache owns it, so
// callers select it and must not delete it.
CFont* CGridCtrl::FontFor(const LOGFONTW& lf) {
    for (auto& cached : m_fonts)
        if (same_font(cached->lf, lf))
            return &cached->font;
    auto cached = std::make_unique<CachedFont>();
    cached->lf = lf;
    cached->font.CreateFontIndirect(&lf);
    // Each entry has its own allocation, so font pointers given out earlier stay valid when the
    // vector grows.
    m_fonts.push_back(std::move(cached));
    return &m_fonts.back()->font;
}

CSize CGridCtrl::MeasureText(const GV_ITEM& item, LPCTSTR str) {
    // A memory DC is enough for measuring, so this also works before the window is created.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(FontFor(item.lfFont));
    // The rectangle starts empty and DT_CALCRECT widens it to fit. Word breaking is masked out
    // below because a width of 0 would break the text at every space.
    RECT r{0, 0, 0, 0};
    ::DrawTextW(dc, str, -1, &r, (item.nFormat & ~UINT(DT_WORDBREAK)) | DT_CALCRECT | DT_NOPREFIX);
    // The cached font outlives this DC, so it is taken out before the DC goes away.
    dc.SelectObject(old);
    // The margin counts on both sides: text of 50 by 13 with a margin of 3 needs 56 by 19.
    return CSize(r.right - r.left + 2 * int(m_nMargin), r.bottom - r.top + 2 * int(m_nMargin));
}

CSize CGridCtrl::GetCellExtent(int nRow, int nCol, CDC*) {
    GV_ITEM item;
    item.row = nRow;
    item.col = nCol;
    return GetItem(&item) ? MeasureText(item, item.strText) : CSize(0, 0);
}

CSize CGridCtrl::GetTextExtent(int nRow, int nCol, LPCTSTR str) {
    GV_ITEM item;
    item.row = nRow;
    item.col = nCol;
    // Uses the font and format of the cell but measures the given string in place of the cell's
    // text.
    return GetItem(&item) ? MeasureText(item, str) : CSize(0, 0);
}

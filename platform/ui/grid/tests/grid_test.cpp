// The grid control: cells asked for one at a time with their kind's defaults, header rows and
// columns that stay put, 32-bit scrolling with the end-of-scroll notification, the visible range,
// selection, keys and cell tooltips.
#include "gui_fixture.h"
#include "scroll_bar_driver.h"

#include <afxwin.h>

#include "velm/mfc/grid_ctrl.h"
#include "velm/ui/surface.h"

#include <QHelpEvent>
#include <QToolTip>

namespace velm::ui::testing {
namespace {

// Drives a real grid window through its public calls, window messages and simulated mouse input,
// then checks the state it reports and the pixels it paints. The fixture attaches a control to a
// child window, gives it 100001 rows and 2001 columns, and lets a callback supply the contents, so
// cell text is computed on request. The callback counts its calls through a pointer to the
// fixture's counter, and the parent's handler records notifications. Uniform cell sizes and
// colours derived from row and column let the tests predict positions and recognise a cell from
// one pixel.
constexpr int kGridId = 1103;
constexpr int kWidth = 40, kHeight = 30;

// Header cells show their index; scrolled cells have a colour and a tooltip of their own.
BOOL CALLBACK cell_info(GV_DISPINFO* info, LPARAM context) {
    ++*reinterpret_cast<int*>(context);
    GV_ITEM& item = info->item;
    // The corner is left untouched, so what GetItem returns for it is purely its default cell's
    // format and font weight.
    if (item.row == 0 && item.col == 0)
        return TRUE;
    if (item.row == 0 || item.col == 0) {
        item.strText.Format(u"%d", item.row == 0 ? item.col : item.row);
        item.lfFont.lfWeight = FW_BOLD;
        return TRUE;
    }
    item.strText.Format(u"%d,%d", item.row, item.col);
    item.strTipText.Format(u"cell %d %d", item.row, item.col);
    // The colour identifies the cell modulo 256: row 70001, column 1500 gives red 113, green 220,
    // blue 200.
    item.crBkClr = RGB(item.row % 256, item.col % 256, 200);
    item.nFormat = (item.nFormat & ~UINT(DT_SINGLELINE)) | DT_WORDBREAK;
    return TRUE;
}

class Grid : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        grid = std::make_unique<CGridCtrl>();
        parent = make(WS_POPUP | WS_VISIBLE, {0, 0, 420, 330});
        // Made by class name with a module's instance, as a dialog template does, then attached.
        HWND hwnd = CreateWindowExW(0, GRIDCTRL_CLASSNAME, u"", WS_CHILD | WS_VISIBLE, 0, 0, 400,
                                    300, parent, reinterpret_cast<HMENU>(INT_PTR(kGridId)),
                                    GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(grid->SubclassWindow(hwnd));
        // Header and data defaults get the same size, so in an unscrolled grid column c starts at
        // c * 40 and row r at r * 30.
        for (BOOL fixed_row : {FALSE, TRUE})
            for (BOOL fixed_col : {FALSE, TRUE}) {
                grid->GetDefaultCell(fixed_row, fixed_col)->SetWidth(kWidth);
                grid->GetDefaultCell(fixed_row, fixed_col)->SetHeight(kHeight);
            }
        grid->SetVirtualMode(TRUE);
        grid->SetCallbackFunc(cell_info, reinterpret_cast<LPARAM>(&asked));
        grid->SetRowCount(100001);
        grid->SetColumnCount(2001);
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(1);
        // Listens without answering: it copies the sender's id and the code out of the NMHDR and
        // returns an empty optional whatever the message.
        handler = [this](HWND, UINT msg, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
            if (msg == WM_NOTIFY)
                notified.push_back({wparam, reinterpret_cast<NMHDR*>(lparam)->code});
            return std::nullopt;
        };
    }
    void TearDown() override {
        // The grid goes before the base fixture's teardown, while what GuiTest::SetUp prepared is
        // still in place.
        grid.reset();
        GuiTest::TearDown();
    }

    // Forces pending painting first; otherwise the surface could still hold the picture from
    // before the last change.
    QRgb pixel(int x, int y) {
        grid->UpdateWindow();
        auto surface = surface_of(grid->m_hWnd);
        return surface->image().pixel(x, y);
    }
    CRect client() {
        CRect r;
        grid->GetClientRect(r);
        return r;
    }

    std::unique_ptr<CGridCtrl> grid;
    HWND parent{};
    int asked = 0;
    std::vector<std::pair<WPARAM, UINT>> notified;
};

TEST_F(Grid, CellsStartFromTheirKindsDefaultsAndTheCallbackChangesThem) {
    struct Kind {
        BOOL fixed_row, fixed_col;
        UINT format;
        int row, col;
    };
    // The four formats differ, so a cell that started from the wrong kind's default would be
    // caught.
    const Kind kinds[] = {{FALSE, FALSE, DT_CENTER, 5, 7},
                          {FALSE, TRUE, DT_CENTER | DT_VCENTER, 5, 0},
                          {TRUE, FALSE, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0, 7},
                          {TRUE, TRUE, DT_RIGHT, 0, 0}};
    for (const auto& k : kinds)
        grid->GetDefaultCell(k.fixed_row, k.fixed_col)->SetFormat(k.format);
    for (const auto& k : kinds) {
        GV_ITEM item;
        item.row = k.row;
        item.col = k.col;
        ASSERT_TRUE(grid->GetItem(&item));
        bool data = !k.fixed_row && !k.fixed_col;
        EXPECT_EQ(item.nFormat, data ? (k.format | DT_WORDBREAK) : k.format) << k.row << k.col;
        // Bold comes from the callback for row and column headers; data cells and the corner keep
        // the normal weight.
        EXPECT_EQ(item.lfFont.lfWeight, data || (k.fixed_row && k.fixed_col) ? FW_NORMAL : FW_BOLD);
    }
    GV_ITEM outside;
    // Indices run from 0 to 100000, so this is the first row past the end.
    outside.row = 100001;
    EXPECT_FALSE(grid->GetItem(&outside));

    // Drawn: the cell's own background, headers in the button face.
    CRect cell;
    ASSERT_TRUE(grid->GetCellRect(2, 3, cell));
    EXPECT_EQ(cell, CRect(3 * kWidth, 2 * kHeight, 4 * kWidth, 3 * kHeight));
    EXPECT_EQ(pixel(cell.left + 1, cell.top + 1), qRgb(2, 3, 200));
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(pixel(1, cell.top + 1), qRgb(GetRValue(face), GetGValue(face), GetBValue(face)));
    // Only what is in view is asked for.
    asked = 0;
    grid->RedrawWindow();
    // The bound is 2 * 11 * 11 = 242 calls, about two per cell in view, against some 200 million
    // cells in the grid.
    EXPECT_LT(asked, 2 * (400 / kWidth + 1) * (300 / kHeight + 1));
}

TEST_F(Grid, TextExtentsCoverEveryLineAndTheMargins) {
    CSize one = grid->GetTextExtent(1, 1, u"Y  ####");
    CSize three = grid->GetTextExtent(1, 1, u"Y  ####\nCr ####\nCb ####");
    LONG widest = 0;
    for (LPCTSTR line : {u"Y  ####", u"Cr ####", u"Cb ####"})
        widest = std::max(widest, grid->GetTextExtent(1, 1, line).cx);
    EXPECT_EQ(three.cx, widest);
    EXPECT_GT(three.cy - 4, 2 * (one.cy - 4)); // three lines and margins of 2 on each side
    EXPECT_LE(three.cy - 4, 3 * (one.cy - 4));
    // This header's text, "2000", comes from the callback, so measuring the cell has to ask for it
    // just as drawing does.
    CSize header = grid->GetCellExtent(0, 2000);
    EXPECT_EQ(header, grid->GetTextExtent(0, 2000, u"2000"));
}

TEST_F(Grid, ScrollingPastSixteenBitsMovesTheScrolledCellsUnderTheHeaders) {
    // 2000 columns of 40 pixels and 100000 rows of 30: both bars, far beyond 32767 pixels.
    ASSERT_NE(scroll_bar(grid->m_hWnd, SB_HORZ), nullptr);
    EXPECT_EQ(client(), CRect(0, 0, 400 - 17, 300 - 17));
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    ASSERT_TRUE(grid->GetScrollInfo(SB_HORZ, &info, SIF_RANGE | SIF_PAGE));
    // The range covers the scrolled columns without the header: 2000 * 40 - 1 = 79999. The page
    // likewise leaves the header out: 383 - 40 = 343.
    EXPECT_EQ(info.nMax, 2000 * kWidth - 1);
    EXPECT_EQ(int(info.nPage), 383 - kWidth);

    // Scrolled to a cell: it is the first one right of and below the headers.
    grid->SetScrollPos32(SB_HORZ, 1499 * kWidth);
    grid->SetScrollPos32(SB_VERT, 70000 * kHeight);
    EXPECT_EQ(grid->GetTopleftNonFixedCell(), CCellID(70001, 1500));
    CRect rect;
    // Partly visible cells count. Below the header 253 pixels hold 8 full rows and 13 pixels of a
    // ninth, giving rows 70001 to 70009; 343 pixels give columns 1500 to 1508.
    EXPECT_EQ(grid->GetVisibleNonFixedCellRange(rect),
              CCellRange(70001, 1500, 70001 + 253 / kHeight, 1500 + 343 / kWidth));
    EXPECT_EQ(rect.TopLeft(), CPoint(kWidth, kHeight));
    EXPECT_EQ(grid->GetCellFromPt(CPoint(kWidth + 5, kHeight + 5)), CCellID(70001, 1500));
    EXPECT_EQ(grid->GetCellFromPt(CPoint(5, kHeight + 5)), CCellID(70001, 0));
    EXPECT_EQ(pixel(kWidth + 1, kHeight + 1), qRgb(70001 % 256, 1500 % 256, 200));

    // Half a cell further: the cell half under the header is still in the range; the header
    // is drawn over it.
    grid->SetScrollPos32(SB_HORZ, 1499 * kWidth + kWidth / 2);
    EXPECT_EQ(grid->GetVisibleNonFixedCellRange().GetMinCol(), 1500);
    // Column 1500 now starts at x = 20, so x = 38 would show its colour if the header were not
    // painted over it.
    EXPECT_EQ(pixel(kWidth - 2, kHeight + 1),
              qRgb(GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)),
                   GetBValue(GetSysColor(COLOR_BTNFACE))));

    // The user drags the vertical thumb: the rows follow its 32-bit position; the parent hears
    // the end of the scroll.
    drag_thumb(scroll_bar(grid->m_hWnd, SB_VERT), 0.5);
    int pos = grid->GetScrollPos32(SB_VERT);
    EXPECT_GT(pos, 1000000);
    EXPECT_EQ(grid->GetTopleftNonFixedCell().row, 1 + pos / kHeight);
    // Exactly one entry: the earlier SetScrollPos32 calls sent no notification, the drag did.
    EXPECT_EQ(notified, (std::vector<std::pair<WPARAM, UINT>>{{kGridId, GVN_ENDSCROLL}}));

    // Lines are cells.
    grid->SetScrollPos32(SB_VERT, 10 * kHeight + 7);
    grid->SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(grid->GetScrollPos32(SB_VERT), 11 * kHeight);
    grid->SendMessage(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(grid->GetScrollPos32(SB_VERT), 10 * kHeight);
}

TEST_F(Grid, SmallGridsShowNoBarsAndEnsureVisibleScrollsTheLeast) {
    grid->SetRowCount(5);
    grid->SetColumnCount(5);
    EXPECT_EQ(scroll_bar(grid->m_hWnd, SB_HORZ), nullptr);
    EXPECT_EQ(scroll_bar(grid->m_hWnd, SB_VERT), nullptr);
    EXPECT_EQ(grid->GetVisibleNonFixedCellRange(), CCellRange(1, 1, 4, 4));

    grid->SetRowCount(1000);
    int page = client().Height() - kHeight;
    // The cases run in order, each from the position the one before left. Row r spans (r - 1) * 30
    // to r * 30 in scroll coordinates, so with a page of 270, row 50 needs 1500 - 270 = 1230; rows
    // 42 to 50 are then in view, and row 45 moves nothing.
    struct Case {
        int row;
        int expected_pos;
    } cases[] = {
        {50, 50 * kHeight - page}, // below: it becomes the last row
        {45, 50 * kHeight - page}, // in view: nothing moves
        {3, 2 * kHeight},          // above: it becomes the first
        {0, 2 * kHeight},          // a header: nothing moves
    };
    for (const auto& c : cases) {
        grid->EnsureVisible(c.row, 1);
        EXPECT_EQ(grid->GetScrollPos32(SB_VERT), c.expected_pos) << c.row;
    }
}

TEST_F(Grid, ClicksAndDragsSelectCellsAndKeysMoveTheFocusOrScroll) {
    QWidget* widget = widget_of(grid->m_hWnd);
    // A point 5 pixels inside the cell, valid while the grid is not scrolled.
    auto at = [](int row, int col) { return QPoint(col * kWidth + 5, row * kHeight + 5); };
    QTest::mousePress(widget, Qt::LeftButton, {}, at(2, 3));
    QTest::mouseMove(widget, at(4, 1));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at(4, 1));
    // The drag runs down and to the left, yet the range comes back ordered from its smallest row
    // and column; the focus is where the drag ended.
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(2, 1, 4, 3));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 1));
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Cell (3, 2) lies inside the selection, away from both the pressed and the released cell, so
    // this shows the whole block is highlighted.
    EXPECT_EQ(pixel(2 * kWidth + 2, 3 * kHeight + 2),
              qRgb(GetRValue(highlight), GetGValue(highlight), GetBValue(highlight)));

    // Clicking a header selects nothing.
    QTest::mouseClick(widget, Qt::LeftButton, {}, at(0, 2));
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(2, 1, 4, 3));

    grid->SendMessage(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(5, 1));
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(5, 1, 5, 1));

    grid->EnableSelection(FALSE);
    EXPECT_FALSE(grid->GetSelectedCellRange().IsValid());
    QTest::mouseClick(widget, Qt::LeftButton, {}, at(2, 3));
    EXPECT_FALSE(grid->GetSelectedCellRange().IsValid());
    notified.clear();
    // With selection off, the same key scrolls by one row, from 0 to 30, and reports the end of
    // the scroll.
    grid->SendMessage(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(grid->GetScrollPos32(SB_VERT), kHeight);
    EXPECT_EQ(notified, (std::vector<std::pair<WPARAM, UINT>>{{kGridId, GVN_ENDSCROLL}}));
}

TEST_F(Grid, HoveringACellShowsItsTooltip) {
    QWidget* widget = widget_of(grid->m_hWnd);
    // Sends the tooltip event directly instead of waiting for Qt's hover delay; an empty string
    // means no tooltip is showing.
    auto hover = [&](QPoint at) {
        QTest::mouseMove(widget, at);
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hover(QPoint(2 * kWidth + 5, 3 * kHeight + 5)), QString("cell 3 2"));
    EXPECT_EQ(hover(QPoint(5 * kWidth + 5, 1 * kHeight + 5)), QString("cell 1 5"));
    // Qt's tooltip is shared by the whole application, so it is hidden here rather than left
    // showing for later tests.
    QToolTip::hideText();
}

} // namespace
} // namespace velm::ui::testing

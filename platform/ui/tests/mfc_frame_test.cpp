// Frames and views: the pane made from a run-time class, bars and pane laid out, commands offered
// to the view first, update-UI deciding what runs, bar toggles, scrolling beyond 16 bits.
#include "mfc_print.h"
#include "gui_fixture.h"
#include "scroll_bar_driver.h"

#include <afxwin.h>

#include <string>
#include <vector>

namespace velm::ui::testing {
namespace {

// The tests drive a live frame window that holds a scroll view and check what its handlers did.
// Handlers append words to `journal`, which points at the fixture's log from SetUp to TearDown and
// is dereferenced unchecked, so no window here may outlive that span. Commands go to the frame as
// WM_COMMAND and are judged by those words, while update-UI requests go through a recorder that
// keeps the state asked for. Layout and scrolling are judged by comparing rectangles and positions
// with values worked out from the client area.
std::vector<std::string>* journal = nullptr;

constexpr UINT kBoth = 500;      // handled by view and frame
constexpr UINT kFrameOnly = 501; // handled by the frame
constexpr UINT kDisabled = 502;  // the view's update handler disables it
// Neither message map has an entry for this id, so it stands for a command without a handler.
constexpr UINT kNobody = 503;
// The frame handles it, and the view's update handler only sets its check mark.
constexpr UINT kChecked = 504;

class TestView : public CScrollView {
    DECLARE_DYNCREATE(TestView)
public:
    // Starts at a value no test expects, so a view that was not drawn cannot pass.
    CPoint drawn_origin{-1, -1};
    void OnDraw(CDC* pDC) override {
        // SetViewportOrg returns the previous origin, so setting zero is a way to read it; the
        // next line puts it back.
        drawn_origin = pDC->SetViewportOrg(0, 0);
        pDC->SetViewportOrg(drawn_origin);
    }
    // The hint goes into the journal, so an initial update, which passes hint 0, shows up as
    // "update 0".
    void OnUpdate(CView*, LPARAM lHint, CObject*) override {
        journal->push_back("update " + std::to_string(lHint));
    }

protected:
    afx_msg void OnBoth() { journal->push_back("view"); }
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    // Leaves Enable uncalled on purpose, so a test can tell a handler that only checks from one
    // that also enables.
    afx_msg void OnUpdateChecked(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(TestView, CScrollView)

BEGIN_MESSAGE_MAP(TestView, CScrollView)
ON_COMMAND(kBoth, OnBoth)
ON_UPDATE_COMMAND_UI(kDisabled, OnUpdateDisabled)
ON_UPDATE_COMMAND_UI(kChecked, OnUpdateChecked)
END_MESSAGE_MAP()

class TestFrame : public CFrameWnd {
protected:
    afx_msg void OnBoth() { journal->push_back("frame"); }
    afx_msg void OnFrameOnly() { journal->push_back("frame only"); }
    // Must not run while the view's update handler disables the command; if it did, its words
    // would turn up in a log expected to be empty.
    afx_msg void OnDisabled() { journal->push_back("disabled ran"); }
    DECLARE_MESSAGE_MAP()
};

// kDisabled has a handler here, so an empty log for it proves that the disabling stopped it, not a
// lack of handlers.
BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
ON_COMMAND(kBoth, OnBoth)
ON_COMMAND(kFrameOnly, OnFrameOnly)
ON_COMMAND(kDisabled, OnDisabled)
ON_COMMAND(kChecked, OnFrameOnly)
END_MESSAGE_MAP()

// A fixed-height bar at the bottom.
class TestBar : public CControlBar {
public:
    // Only the height counts: the frame stretches a bottom bar over the client width, so a width
    // of 0 still gives a full-width strip 20 high.
    CSize CalcFixedLayout(BOOL, BOOL) override { return {0, 20}; }
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
};

// The state update-UI asked for.
class RecordingCmdUI : public CCmdUI {
public:
    // -1 means the setter was not called, which differs from both 0 and 1.
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL bOn) override {
        enabled = bOn;
        // This override replaces the base version, so it must set the flag itself. The flag tells
        // DoUpdate that a handler has decided; otherwise it would go by whether a command handler
        // exists, and kDisabled has one.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int nCheck) override { checked = nCheck; }
};

class Frames : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        journal = &log;
        // Made with new because a frame window deletes its own object once its window is
        // destroyed.
        frame = new TestFrame;
        CCreateContext context;
        // The frame creates its pane from this run-time class, which works only because TestView
        // is declared with DYNCREATE.
        context.m_pNewViewClass = RUNTIME_CLASS(TestView);
        ASSERT_TRUE(frame->Create(nullptr, u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CRect(0, 0, 400, 300), nullptr, nullptr, 0, &context));
        hwnd = frame->m_hWnd;
        view = static_cast<TestView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
        ASSERT_TRUE(view->IsKindOf(RUNTIME_CLASS(TestView)));
    }
    void TearDown() override {
        // A test may have closed the frame already, and then the pointer dangles. The saved handle
        // is looked up and the pointer is only compared, not followed, unless the object still
        // exists.
        if (CWnd::FromHandlePermanent(hwnd) == frame)
            frame->DestroyWindow();
        AfxDeleteTempMaps();
        // Cleared only after the frame is gone, since its handlers write through this pointer.
        journal = nullptr;
        GuiTest::TearDown();
    }
    // Returns the entries and leaves the log empty, so each case sees only its own.
    std::vector<std::string> taken() { return std::exchange(log, {}); }
    // SendMessage returns after the handlers have run. A zero high word and zero lParam mark a
    // menu command rather than a control's notification.
    void command(UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }

    std::vector<std::string> log;
    TestFrame* frame = nullptr;
    TestView* view = nullptr;
    HWND hwnd{};
};

using Log = std::vector<std::string>;

// kBoth must log "view" alone: the first handler on the route ends the search, so the frame's own
// entry is not reached.
TEST_F(Frames, CommandsGoToTheViewFirstAndDisabledCommandsDoNotRun) {
    struct Case {
        UINT id;
        Log expected;
    } cases[] = {
        {kBoth, {"view"}},
        {kFrameOnly, {"frame only"}},
        {kDisabled, {}},
        {kNobody, {}},
    };
    for (const auto& c : cases) {
        command(c.id);
        EXPECT_EQ(taken(), c.expected) << "command " << c.id;
    }
    EXPECT_EQ(frame->GetActiveView(), view);
}

TEST_F(Frames, UpdateUiAsksTheRouteAndDisablesCommandsNobodyHandles) {
    struct Case {
        UINT id;
        int enabled;
        int checked;
    } cases[] = {
        {kBoth, 1, -1},     // a handler exists, no update handler
        {kDisabled, 0, -1}, // the view's update handler
        {kChecked, -1, 1},  // update handler leaves enabling alone
        {kNobody, 0, -1},   // no handler anywhere
    };
    for (const auto& c : cases) {
        // A new recorder for each case brings both fields back to -1.
        RecordingCmdUI state;
        state.m_nID = c.id;
        // TRUE asks for commands without a handler to be disabled: kNobody gives 0, while kBoth
        // gives 1 because a handler is found.
        state.DoUpdate(frame, TRUE);
        EXPECT_EQ(state.enabled, c.enabled) << "command " << c.id;
        EXPECT_EQ(state.checked, c.checked) << "command " << c.id;
    }
}

TEST_F(Frames, BarsAndThePaneShareTheClientAreaAndTheBarCommandTogglesTheBar) {
    for (bool shown : {true, false}) { // bars made before the frame shows get their place too
        SCOPED_TRACE(shown ? "frame shown" : "frame not shown yet");
        frame->ShowWindow(shown ? SW_SHOW : SW_HIDE);
        TestBar bar;
        // Tells the frame's layout which edge the bar belongs to.
        bar.m_dwStyle = CBRS_BOTTOM;
        ASSERT_TRUE(
            bar.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 10, 10), frame, ID_VIEW_STATUS_BAR));
        frame->RecalcLayout();
        CRect client, pane, bar_rect;
        frame->GetClientRect(client);
        view->GetWindowRect(pane);
        bar.GetWindowRect(bar_rect);
        // GetWindowRect answers in screen coordinates, so both rectangles are converted before
        // being compared with the client area.
        frame->ScreenToClient(pane);
        frame->ScreenToClient(bar_rect);
        EXPECT_EQ(pane, CRect(0, 0, client.right, client.bottom - 20));
        EXPECT_EQ(bar_rect, CRect(0, client.bottom - 20, client.right, client.bottom));

        RecordingCmdUI state;
        state.m_nID = ID_VIEW_STATUS_BAR;
        state.DoUpdate(frame, TRUE);
        EXPECT_EQ(state.checked, 1);

        command(ID_VIEW_STATUS_BAR);
        // Reads the bar's own style bit, which also works in the pass where the hidden frame makes
        // everything in it invisible.
        EXPECT_FALSE(bar.GetStyle() & WS_VISIBLE);
        view->GetWindowRect(pane);
        EXPECT_EQ(pane.Height(), client.Height()); // the pane took the bar's place
        state.DoUpdate(frame, TRUE);
        EXPECT_EQ(state.checked, 0);
        command(ID_VIEW_STATUS_BAR);
        EXPECT_TRUE(bar.GetStyle() & WS_VISIBLE);
        // The bar must go before the next pass makes another with the same id, or two bars would
        // share the layout.
        bar.DestroyWindow();
    }
}

TEST_F(Frames, ScrollViewsScrollBeyondSixteenBitsAndStayWithinTheirSizes) {
    view->SetScrollSizes(MM_TEXT, CSize(100000, 70000));
    CRect client;
    view->GetClientRect(client);
    // The furthest position still fills the window: the total size less the visible part.
    CPoint limit(100000 - client.Width(), 70000 - client.Height());
    EXPECT_EQ(view->GetScrollLimit(), limit);

    // Steps build on each other, so each expected point starts from the one before. Thumb position
    // 80000 is cut to the limit. A page is a tenth of the total, 70000 / 10 = 7000, and a line a
    // tenth of a page, 100000 / 100 = 1000. SB_ENDSCROLL moves nothing.
    struct Case {
        UINT msg;
        UINT code;
        UINT pos;
        CPoint expected;
    } cases[] = {
        {WM_HSCROLL, SB_THUMBTRACK, 40000, {40000, 0}},
        {WM_VSCROLL, SB_THUMBPOSITION, 80000, {40000, limit.y}},
        {WM_VSCROLL, SB_PAGEUP, 0, {40000, limit.y - 7000}},
        {WM_HSCROLL, SB_LINEDOWN, 0, {40000 + 1000, limit.y - 7000}},
        {WM_HSCROLL, SB_RIGHT, 0, {limit.x, limit.y - 7000}},
        {WM_VSCROLL, SB_TOP, 0, {limit.x, 0}},
        {WM_VSCROLL, SB_ENDSCROLL, 0, {limit.x, 0}},
    };
    for (const auto& c : cases) {
        // The low byte carries the horizontal code and the high byte the vertical one; 0xFF leaves
        // that direction alone.
        view->OnScroll(c.msg == WM_HSCROLL ? MAKEWORD(c.code, 0xFF) : MAKEWORD(0xFF, c.code),
                       c.pos);
        EXPECT_EQ(view->GetScrollPosition(), c.expected) << "code " << c.code;
    }
    // Each axis is clamped on its own: -5 becomes 0 and 1 << 30 becomes the vertical limit.
    view->ScrollToPosition(CPoint(-5, 1 << 30));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, limit.y));

    // Drawing sees the scrolled origin.
    view->ScrollToPosition(CPoint(33000, 100));
    // Paints before returning, so the origin checked next comes from this draw.
    view->RedrawWindow();
    EXPECT_EQ(view->drawn_origin, CPoint(-33000, -100));

    // A total smaller than the window leaves nothing to scroll.
    view->SetScrollSizes(MM_TEXT, CSize(10, 10));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
}

TEST_F(Frames, ScrollViewsShowTheBarsTheirSizeNeedsAndFollowTheUsersThumb) {
    auto client = [&] {
        CRect r;
        view->GetClientRect(r);
        return r.Size();
    };
    // A tiny total needs no bars, so the client size measured next is the full area that the cases
    // build on.
    view->SetScrollSizes(MM_TEXT, CSize(10, 10));
    CSize full = client();
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    // In the fourth case the height needs a vertical bar, which leaves a width of full.cx - bar.
    // The total of full.cx - 1 no longer fits there, so a horizontal bar follows.
    struct Case {
        CSize total;
        bool horz, vert;
    } cases[] = {
        {{10, 10}, false, false},
        {{full.cx + 1, 10}, true, false},
        {{10, full.cy + 1}, false, true},
        // Fits only without the other bar: needs both.
        {{full.cx - 1, full.cy + 1}, true, true},
        {{100000, 70000}, true, true},
    };
    for (const auto& c : cases) {
        view->SetScrollSizes(MM_TEXT, c.total);
        EXPECT_EQ(scroll_bar(view->m_hWnd, SB_HORZ) != nullptr, c.horz) << c.total.cx;
        EXPECT_EQ(scroll_bar(view->m_hWnd, SB_VERT) != nullptr, c.vert) << c.total.cx;
        EXPECT_EQ(client(), CSize(full.cx - (c.vert ? bar : 0), full.cy - (c.horz ? bar : 0)));
    }
    SCROLLINFO info{};
    ASSERT_TRUE(view->GetScrollInfo(SB_VERT, &info));
    // The range counts from 0, so a total of 70000 ends at 69999.
    EXPECT_EQ(info.nMax, 69999);
    EXPECT_EQ(int(info.nPage), client().cy);

    // The thumb dragged past 16 bits: the view follows its 32-bit position and keeps it.
    drag_thumb(scroll_bar(view->m_hWnd, SB_VERT), 0.7);
    // The exact position depends on the thumb's pixels, so it is read once and then used as the
    // reference.
    int y = view->GetScrollPosition().y;
    EXPECT_GT(y, 40000);
    EXPECT_EQ(view->GetScrollPos(SB_VERT), y);
    // One line across is 100000 / 100 = 1000, and the vertical position must stay as it was.
    click_part(scroll_bar(view->m_hWnd, SB_HORZ), QStyle::SC_ScrollBarAddLine);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(1000, y));
    EXPECT_EQ(view->GetScrollPos(SB_HORZ), 1000);

    // The view grows past its total: the bars go and the position returns to the origin.
    view->SetScrollSizes(MM_TEXT, CSize(10, 10));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    EXPECT_EQ(scroll_bar(view->m_hWnd, SB_VERT), nullptr);
}

TEST_F(Frames, InitialUpdateReachesTheViewAndClosingDeletesFrameAndView) {
    frame->InitialUpdateFrame(nullptr, TRUE);
    EXPECT_EQ(taken(), (Log{"update 0"}));
    // Closing deletes both objects, so their handles are copied first.
    HWND frame_window = frame->m_hWnd, view_window = view->m_hWnd;
    frame->SendMessage(WM_CLOSE);
    EXPECT_FALSE(IsWindow(frame_window));
    EXPECT_EQ(CWnd::FromHandlePermanent(frame_window), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(view_window), nullptr);
}

TEST_F(Frames, MiniFramesAreSizableToolWindowsOwnedByTheirParentsFrame) {
    // Deletes itself when its window is destroyed, as the main frame does.
    auto* mini = new CMiniFrameWnd;
    ASSERT_TRUE(mini->Create(nullptr, u"Histogram",
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | MFS_THICKFRAME | MFS_SYNCACTIVE,
                             CRect(0, 0, 220, 500), view));
    // MFS_THICKFRAME is turned into the ordinary WS_THICKFRAME, and the MFS bits must not remain
    // in the window's style.
    EXPECT_TRUE(mini->GetStyle() & WS_THICKFRAME);
    EXPECT_FALSE(mini->GetStyle() & (MFS_THICKFRAME | MFS_SYNCACTIVE));
    EXPECT_TRUE(mini->GetExStyle() & WS_EX_TOOLWINDOW);
    // The view was passed as parent, but a popup is owned by a top-level window, here the view's
    // frame.
    EXPECT_EQ(::GetWindow(mini->m_hWnd, GW_OWNER), frame->m_hWnd);
    CString title;
    mini->GetWindowText(title);
    EXPECT_EQ(title, CString(u"Histogram"));

    // The id AFX_IDW_PANE_FIRST makes this view the pane that RecalcLayout fits to the client
    // area; its 1x1 start shows that the layout did the sizing.
    auto* pane = new TestView;
    ASSERT_TRUE(pane->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 1, 1), mini,
                             AFX_IDW_PANE_FIRST));
    mini->RecalcLayout();
    CRect client, placed;
    mini->GetClientRect(client);
    pane->GetWindowRect(placed);
    mini->ScreenToClient(placed);
    EXPECT_EQ(placed, client);
    mini->DestroyWindow(); // deletes frame and pane
}

} // namespace
} // namespace velm::ui::testing

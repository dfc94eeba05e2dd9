// Visible windows: showing, placement, monitors, frames, paint and input messages.
#include "gui_fixture.h"

#include "velm/ui/monitors.h"
#include "velm/ui/surface.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <thread>

namespace velm::ui::testing {
namespace {

class Windows : public GuiTest {
protected:
    // The monitor layout is not a member of the fixture, so it would outlast a test that set it.
    // It is reset to an empty one before the base class destroys the windows and the GuiThread.
    void TearDown() override {
        set_monitor_layout({});
        GuiTest::TearDown();
    }
};

// Three 4-byte fields, two points of 8 bytes and a rectangle of 16 make 44. A LONG wider than 32
// bits would break this, and with it the length checks below.
static_assert(sizeof(WINDOWPLACEMENT) == 44);

// ShowWindow returns whether the window was visible before, so the first call answers false and
// the second, which changes nothing, true. Minimizing the owner hides its popup with
// SW_PARENTCLOSING, and restoring shows it again with SW_PARENTOPENING. The owner gets no
// WM_SHOWWINDOW for either, and the second SW_HIDE on the popup adds none.
TEST_F(Windows, ShowWindowSendsShowMessagesOnlyOnChangeAndOwnedPopupsFollowTheOwner) {
    HWND owner = make(WS_OVERLAPPEDWINDOW, {10, 10, 310, 210});
    HWND popup = make(WS_POPUP, {20, 20, 120, 120}, owner);
    take({});
    EXPECT_FALSE(ShowWindow(owner, SW_SHOW));
    EXPECT_TRUE(ShowWindow(owner, SW_SHOW));
    ShowWindow(popup, SW_SHOWNA);
    ShowWindow(owner, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(owner));
    EXPECT_FALSE(IsWindowVisible(popup));
    ShowWindow(owner, SW_RESTORE);
    EXPECT_TRUE(IsWindowVisible(popup));
    ShowWindow(popup, SW_HIDE);
    ShowWindow(popup, SW_HIDE);
    EXPECT_EQ(take({WM_SHOWWINDOW}), (std::vector<Seen>{
                                         {owner, WM_SHOWWINDOW, TRUE, 0},
                                         {popup, WM_SHOWWINDOW, TRUE, 0},
                                         {popup, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING},
                                         {popup, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING},
                                         {popup, WM_SHOWWINDOW, FALSE, 0},
                                     }));
}

TEST_F(Windows, ChildrenMadeWithoutVisibleStayHiddenWhenTheirParentShows) {
    HWND top = make(WS_OVERLAPPEDWINDOW, {0, 0, 300, 200});
    HWND hidden = make(WS_CHILD, {10, 10, 60, 60}, top);
    HWND shown = make(WS_CHILD | WS_VISIBLE, {70, 10, 120, 60}, top);
    ShowWindow(top, SW_SHOW);
    // Qt shows child widgets along with their parent unless they were explicitly hidden, so a
    // child without WS_VISIBLE must be kept hidden on purpose.
    EXPECT_FALSE(widget_of(hidden)->isVisible());
    EXPECT_TRUE(widget_of(shown)->isVisible());
    ShowWindow(hidden, SW_SHOW);
    EXPECT_TRUE(widget_of(hidden)->isVisible());
}

TEST_F(Windows, FramesPlacementAndMaximizeAgreeWithFixedMetrics) {
    set_monitor_layout({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
    struct Frame {
        DWORD style, ex_style;
        RECT expected; // AdjustWindowRectEx of {0, 0, 100, 100}
    };
    // An overlapped window gets 8 on each side and 8 + 23 for the caption on top, hence -31. The
    // captioned popup has a 3-pixel frame, hence -26. The children have no caption, just a border
    // of 1 or a client edge of 2.
    for (const auto& f : std::initializer_list<Frame>{
             {WS_OVERLAPPEDWINDOW, 0, {-8, -31, 108, 108}},
             {WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, {-3, -26, 103, 103}},
             {WS_CHILD | WS_BORDER, 0, {-1, -1, 101, 101}},
             {WS_CHILD, WS_EX_CLIENTEDGE, {-2, -2, 102, 102}},
         }) {
        RECT r{0, 0, 100, 100};
        AdjustWindowRectEx(&r, f.style, FALSE, f.ex_style);
        EXPECT_EQ(std::tuple(r.left, r.top, r.right, r.bottom),
                  std::tuple(f.expected.left, f.expected.top, f.expected.right, f.expected.bottom))
            << std::hex << f.style;
    }

    HWND top = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
    HWND child = make(WS_CHILD | WS_VISIBLE | WS_BORDER, {10, 20, 60, 70}, top);
    RECT r;
    GetClientRect(top, &r);
    // The frame takes 8 + 8 from the width and 31 + 8 from the height.
    EXPECT_EQ(std::pair(r.right, r.bottom), std::pair(400 - 16, 300 - 39));
    GetWindowRect(child, &r);
    // Child positions count from the parent's client area, so the frame offsets 8 and 31 are
    // added. The child's own client origin below lies one pixel further in, because of WS_BORDER.
    EXPECT_EQ(std::pair(r.left, r.top), std::pair(100 + 8 + 10, 100 + 31 + 20));
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(std::pair(p.x, p.y), std::pair(100 + 8 + 10 + 1, 100 + 31 + 20 + 1));

    take({});
    ShowWindow(top, SW_MAXIMIZE);
    GetWindowRect(top, &r);
    // A maximized window fills the work area and pushes its 8-pixel frame outside it: 0 - 8, 0 -
    // 8, 1920 + 8, 1040 + 8. The bottom follows the work area's 1040 and not the monitor's 1080.
    EXPECT_EQ(std::tuple(r.left, r.top, r.right, r.bottom), std::tuple(-8, -8, 1928, 1048));
    auto sizes = take({WM_SIZE});
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().wparam, WPARAM(SIZE_MAXIMIZED));

    WINDOWPLACEMENT placement{};
    // `length` is still 0 here and is filled in by the call. SetWindowPlacement is stricter: it
    // refuses the 40 used at the end of the test.
    ASSERT_TRUE(GetWindowPlacement(top, &placement));
    EXPECT_EQ(placement.length, 44u);
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMAXIMIZED));
    EXPECT_EQ(std::tuple(placement.rcNormalPosition.left, placement.rcNormalPosition.top,
                         placement.rcNormalPosition.right, placement.rcNormalPosition.bottom),
              std::tuple(100, 100, 500, 400));

    // A single call both ends the maximized state and moves the window to the new normal
    // rectangle.
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = RECT{50, 60, 350, 260};
    ASSERT_TRUE(SetWindowPlacement(top, &placement));
    GetWindowRect(top, &r);
    EXPECT_EQ(std::tuple(r.left, r.top, r.right, r.bottom), std::tuple(50, 60, 350, 260));
    EXPECT_FALSE(IsZoomed(top));
    placement.length = 40;
    EXPECT_FALSE(SetWindowPlacement(top, &placement));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(Windows, MonitorsAnswerForRectanglesOnAndOffThem) {
    set_monitor_layout(
        {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}}});
    struct Case {
        RECT rect;
        DWORD flags;
        uintptr_t monitor; // 0: none, 1: primary, 2: second
    };
    // The expected values compare the handle itself with the monitor's one-based place in the
    // layout. The rectangle from 1800 to 2100 has 120 columns on the first monitor and 180 on the
    // second, so the second wins. The flags matter only for rectangles that touch no monitor.
    for (const auto& c : std::initializer_list<Case>{
             {{100, 100, 200, 200}, MONITOR_DEFAULTTONULL, 1},
             {{1800, 0, 2100, 100}, MONITOR_DEFAULTTONULL, 2}, // more of it on the second
             {{3300, 2000, 3400, 2100}, MONITOR_DEFAULTTONEAREST, 2},
             {{-500, 10, -400, 20}, MONITOR_DEFAULTTONEAREST, 1},
             {{3300, 2000, 3400, 2100}, MONITOR_DEFAULTTOPRIMARY, 1},
             {{3300, 2000, 3400, 2100}, MONITOR_DEFAULTTONULL, 0},
         })
        EXPECT_EQ(reinterpret_cast<uintptr_t>(MonitorFromRect(&c.rect, c.flags)), c.monitor)
            << c.rect.left << "," << c.rect.top;

    RECT far{3300, 2000, 3400, 2100};
    MONITORINFO info{sizeof(info), {}, {}, 0};
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&far, MONITOR_DEFAULTTONEAREST), &info));
    EXPECT_EQ(info.rcMonitor.left, 1920);
    EXPECT_EQ(info.dwFlags, 0u);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&far, MONITOR_DEFAULTTOPRIMARY), &info));
    EXPECT_EQ(info.dwFlags, DWORD(MONITORINFOF_PRIMARY));
    EXPECT_EQ(info.rcWork.bottom, 1040);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    // The second monitor starts where the first ends, so the virtual screen is 1920 + 1280 = 3200
    // wide.
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
}

TEST_F(Windows, PaintSendsEraseThenPaintForTheInvalidRegion) {
    HWND hwnd = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
    UpdateWindow(hwnd);
    take({});
    RECT part{10, 10, 50, 40};
    RECT painted{};
    // BeginPaint validates the region, so it is not painted again. Returning 0 keeps
    // DefWindowProcW from handling the same WM_PAINT, while other messages still reach it.
    handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        painted = ps.rcPaint;
        EndPaint(h, &ps);
        return 0;
    };
    InvalidateRect(hwnd, &part, TRUE);
    UpdateWindow(hwnd);
    auto got = take({WM_ERASEBKGND, WM_PAINT});
    ASSERT_EQ(got.size(), 2u);
    // WM_PAINT comes first because the fixture records a message before calling the handler, and
    // the erase is sent from inside BeginPaint in that handler.
    EXPECT_EQ(got[0].msg, UINT(WM_PAINT));
    EXPECT_EQ(got[1].msg, UINT(WM_ERASEBKGND)); // sent by BeginPaint
    EXPECT_EQ(std::tuple(painted.left, painted.top, painted.right, painted.bottom),
              std::tuple(10, 10, 50, 40));

    UpdateWindow(hwnd); // nothing left to paint
    InvalidateRect(hwnd, nullptr, FALSE);
    ValidateRect(hwnd, nullptr);
    UpdateWindow(hwnd);
    EXPECT_TRUE(take({WM_ERASEBKGND, WM_PAINT}).empty());
}

TEST_F(Windows, QtInputBecomesKeyAndMouseMessagesInClientCoordinates) {
    HWND hwnd = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
    QWidget* widget = widget_of(hwnd);
    ASSERT_NE(widget, nullptr);
    take({});
    QTest::keyClick(widget, Qt::Key_A);
    QTest::keyClick(widget, Qt::Key_Left);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(15, 25));
    // Key messages carry the virtual key 'A' while WM_CHAR carries the typed 'a'; the arrow key
    // yields no character. 0xC0000001 is a repeat count of 1 with the two top bits set, for a key
    // that was down and is now released. WM_LBUTTONUP has no MK_LBUTTON because the button is no
    // longer held.
    EXPECT_EQ(take({WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<Seen>{
                  {hwnd, WM_KEYDOWN, 'A', 1},
                  {hwnd, WM_CHAR, 'a', 1},
                  {hwnd, WM_KEYUP, 'A', LPARAM(0xC0000001)},
                  {hwnd, WM_KEYDOWN, VK_LEFT, 1},
                  {hwnd, WM_KEYUP, VK_LEFT, LPARAM(0xC0000001)},
                  {hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 25)},
                  {hwnd, WM_LBUTTONUP, 0, MAKELPARAM(15, 25)},
              }));
}

TEST_F(Windows, KeypadKeysHaveTheirOwnCodesAndTabReachesTheWindow) {
    HWND hwnd = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
    // Gives Qt another place to move the focus to on Tab, so the Tab rows would fail if Qt used up
    // the key before the window got it.
    make(WS_CHILD | WS_VISIBLE | WS_TABSTOP, {10, 10, 50, 30}, hwnd, 1);
    QWidget* widget = widget_of(hwnd);
    widget->setFocus();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        WPARAM vk;
    };
    // Qt uses one key value for both places on the keyboard, and only KeypadModifier tells them
    // apart: Key_7 is VK_NUMPAD7 with it and '7' without. Qt reports Shift+Tab as Key_Backtab,
    // which has to arrive as VK_TAB.
    const Case cases[] = {
        {Qt::Key_0, Qt::KeypadModifier, VK_NUMPAD0},
        {Qt::Key_7, Qt::KeypadModifier, VK_NUMPAD7},
        {Qt::Key_9, Qt::KeypadModifier, VK_NUMPAD9},
        {Qt::Key_7, Qt::NoModifier, '7'},
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
        {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
        {Qt::Key_Asterisk, Qt::KeypadModifier, VK_MULTIPLY},
        {Qt::Key_Slash, Qt::KeypadModifier, VK_DIVIDE},
        {Qt::Key_Period, Qt::KeypadModifier, VK_DECIMAL},
        {Qt::Key_Plus, Qt::NoModifier, VK_OEM_PLUS},
        {Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS},
        {Qt::Key_Home, Qt::KeypadModifier, VK_HOME}, // Num Lock off
        {Qt::Key_Tab, Qt::NoModifier, VK_TAB},
        {Qt::Key_Backtab, Qt::ShiftModifier, VK_TAB},
    };
    for (const auto& c : cases) {
        take({});
        QTest::keyClick(widget, c.key, c.modifiers);
        auto got = take({WM_KEYDOWN}); // Shift comes first as a key of its own
        ASSERT_FALSE(got.empty()) << "key " << c.key;
        EXPECT_EQ(got.back().hwnd, hwnd);
        EXPECT_EQ(got.back().wparam, c.vk) << "key " << c.key;
    }
}

TEST_F(Windows, OtherThreadsMoveAndShowThroughTheGuiThread) {
    HWND hwnd = make(WS_OVERLAPPEDWINDOW, {0, 0, 300, 200});
    handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_APP)
            PostQuitMessage(0);
        return std::nullopt;
    };
    // WM_APP is posted after both calls have returned, so the loop cannot be told to quit before
    // the window is shown and moved.
    std::thread worker([&] {
        ShowWindow(hwnd, SW_SHOW);
        SetWindowPos(hwnd, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        PostMessageW(hwnd, WM_APP, 0, 0);
    });
    // The loop must run before the join: the worker's window calls are carried out on this thread,
    // so joining first would leave each waiting for the other.
    gui->run();
    worker.join();
    EXPECT_TRUE(widget_of(hwnd)->isVisible());
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(std::tuple(r.left, r.top, r.right, r.bottom), std::tuple(40, 50, 340, 250));
    // The widget covers the client area and not the frame, so it lies at 40 + 8 and 50 + 31.
    EXPECT_EQ(widget_of(hwnd)->geometry().topLeft(), QPoint(48, 81));
}

TEST_F(Windows, MovesAndSizesByTheWindowSystemReachTheWindowAndOursAreNotEchoed) {
    HWND hwnd = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
    QWidget* widget = widget_of(hwnd);
    QCoreApplication::processEvents();
    take({});

    SetWindowPos(hwnd, nullptr, 120, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Lets Qt deliver its own move events for the call above. If they were passed on as if the
    // user had moved the window, a second WM_WINDOWPOSCHANGED would be recorded.
    QCoreApplication::processEvents();
    EXPECT_EQ(take({WM_WINDOWPOSCHANGED}).size(), 1u);

    // As a user's drag would: the widget is placed and sized from outside.
    widget->setGeometry(widget->geometry().translated(30, 40).adjusted(0, 0, 20, 10));
    QCoreApplication::processEvents();
    RECT r;
    GetWindowRect(hwnd, &r);
    // The window was at 120, 110, 520, 410. Moving it by (30, 40) gives 150, 150, 550, 450, and
    // growing it by 20 and 10 gives 570, 460.
    EXPECT_EQ(std::tuple(r.left, r.top, r.right, r.bottom), std::tuple(150, 150, 570, 460));
    auto sizes = take({WM_SIZE, WM_MOVE});
    ASSERT_EQ(sizes.size(), 2u);
    // Both messages describe the client area: the 420 x 310 window less its frame, then the client
    // origin on the screen. take() keeps the order of arrival, so WM_SIZE must come before
    // WM_MOVE.
    EXPECT_EQ(sizes[0].lparam, MAKELPARAM(420 - 16, 310 - 39));
    EXPECT_EQ(sizes[1].lparam, MAKELPARAM(150 + 8, 150 + 31));
}

TEST_F(Windows, StaleHandlesFailWithoutTouchingAnything) {
    HWND hwnd = make(WS_OVERLAPPEDWINDOW, {0, 0, 300, 200});
    DestroyWindow(hwnd);
    RECT r;
    WINDOWPLACEMENT placement{};
    // Set to the valid size, so a wrong length cannot be the reason why GetWindowPlacement fails.
    placement.length = sizeof(placement);
    PAINTSTRUCT ps;
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_FALSE(GetWindowRect(hwnd, &r));
    EXPECT_FALSE(SetWindowPos(hwnd, nullptr, 0, 0, 1, 1, 0));
    EXPECT_FALSE(InvalidateRect(hwnd, nullptr, TRUE));
    EXPECT_FALSE(GetWindowPlacement(hwnd, &placement));
    EXPECT_EQ(BeginPaint(hwnd, &ps), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(widget_of(hwnd), nullptr);
    EXPECT_EQ(surface_of(hwnd), nullptr);
}

} // namespace
} // namespace velm::ui::testing

// Pop-up menus tracked in a nested loop, the cursor position, and menu bars of top-level windows.
#include "gui_fixture.h"

#include "velm/ui/modal_hook.h"
#include "velm/ui/surface.h"
#include "velm_menus.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

namespace velm::ui::testing {
namespace {

// Opens menus through the Win32 calls, drives the Qt menus behind them with synthetic keys and
// clicks, and compares states, positions and messages on both sides. Tracking a pop-up blocks, so
// what a user would do goes into a modal hook that is set just before the call and receives the
// menu's window. A menu opened from a menu bar does not block, and its test runs straight on.
// Choices that are posted reach the window only once the queue is pumped, so the tests look for
// commands before and after that step.
enum : UINT { kOpen = 101, kDisabled = 102, kLast = 103, kZoomIn = 201, kZoomOut = 202 };

class PopupMenus : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {20, 20, 420, 320});
        zoom = CreatePopupMenu();
        AppendMenuW(zoom, MF_STRING, kZoomIn, u"In");
        AppendMenuW(zoom, MF_STRING, kZoomOut, u"Out");
        menu = CreatePopupMenu();
        // The items stand at positions 0 to 4 with the separator counted, which puts Zoom at
        // position 3. The key sequences and the expected WM_INITMENUPOPUP positions depend on this
        // order.
        AppendMenuW(menu, MF_STRING, kOpen, u"&Open\tCtrl+O");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING | MF_GRAYED, kDisabled, u"&Disabled");
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(zoom), u"&Zoom");
        AppendMenuW(menu, MF_STRING, kLast, u"&Last");
    }
    void TearDown() override {
        set_modal_hook({});
        // Destroying a menu destroys its submenus too, so zoom must not be destroyed separately.
        DestroyMenu(menu);
        GuiTest::TearDown();
    }

    // Tracks the menu at (x, y) while `drive` acts on it as a user would.
    BOOL track(UINT flags, std::function<void(QMenu*)> drive, int x = 100, int y = 100) {
        set_modal_hook([drive = std::move(drive)](HWND window) {
            auto* shown = widget_of(window)->findChild<QMenu*>();
            // A failed assertion leaves this lambda only: drive is then not called, and track
            // still waits for the menu to close.
            ASSERT_NE(shown, nullptr);
            ASSERT_TRUE(shown->isVisible());
            drive(shown);
        });
        // The result is the chosen id, or 0, with TPM_RETURNCMD. Without that flag it is TRUE or
        // FALSE for success, whether or not something was chosen.
        return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
    }

    static void keys(QMenu* menu, std::initializer_list<Qt::Key> keys) {
        // Looks up the active pop-up again for each key, because Right can open a submenu that
        // must get the next key.
        for (Qt::Key key : keys)
            QTest::keyClick(
                QApplication::activePopupWidget() ? QApplication::activePopupWidget() : menu, key);
    }

    static QAction* action(QMenu* menu, const QString& text) {
        // Matches the full text, including the ampersand and the tab with the accelerator. The
        // result is null if no item has that text, and callers use it unchecked.
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    void pump() {
        // Runs until the queue is empty; PM_NOREMOVE looks without taking a message, so the loop
        // itself still gets to deliver it.
        run_modal_loop([] {
            MSG msg;
            return !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        });
    }

    HWND owner = nullptr;
    HMENU menu = nullptr;
    HMENU zoom = nullptr;
};

TEST_F(PopupMenus, ChoiceIsReturnedOrPostedAsCommand) {
    struct Case {
        const char* name;
        UINT flags;
        std::initializer_list<Qt::Key> keys;
        BOOL result;
        std::vector<WPARAM> commands; // WM_COMMAND wParams the owner gets afterwards
        // How many WM_INITMENUPOPUP messages the owner gets: one for each menu opened, none with
        // TPM_NONOTIFY.
        size_t init_popups;
    };
    // In the submenu case the first Up wraps to Last and the second reaches Zoom. Right opens it
    // with In selected and Return chooses that, giving 201 and two init messages.
    const Case cases[] = {
        {"return command", TPM_RETURNCMD, {Qt::Key_Down, Qt::Key_Return}, kOpen, {}, 1},
        {"posted command", 0, {Qt::Key_Down, Qt::Key_Return}, TRUE, {kOpen}, 1},
        {"cancelled, returned", TPM_RETURNCMD, {Qt::Key_Escape}, 0, {}, 1},
        {"cancelled, posted", TPM_RIGHTBUTTON, {Qt::Key_Escape}, TRUE, {}, 1},
        {"no notifications", TPM_NONOTIFY, {Qt::Key_Down, Qt::Key_Return}, TRUE, {}, 0},
        {"submenu",
         TPM_RETURNCMD,
         {Qt::Key_Up, Qt::Key_Up, Qt::Key_Right, Qt::Key_Return},
         kZoomIn,
         {},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool commands_during = false;
        BOOL result = track(c.flags, [&](QMenu* shown) {
            keys(shown, c.keys);
            // Looked at inside the hook, before the tracking call returns, to show that the choice
            // is not sent to the owner directly.
            commands_during =
                std::ranges::any_of(seen, [](auto& s) { return s.msg == WM_COMMAND; });
        });
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(commands_during);
        EXPECT_EQ(take({WM_INITMENUPOPUP}).size(), c.init_popups);
        // A posted command is still in the queue here and would be missed without pumping.
        pump();
        std::vector<WPARAM> commands;
        for (const auto& s : take({WM_COMMAND}))
            commands.push_back(s.wparam);
        EXPECT_EQ(commands, c.commands);
    }
}

TEST_F(PopupMenus, StatesSetAtInitMenuPopupAreShown) {
    std::vector<Seen> inits;
    // Changes the items at the last moment, when the owner is told the menu is about to open. The
    // Qt menu has to pick up these states, not those from SetUp. Returning nullopt leaves the
    // message to its usual handling.
    handler = [&](HWND, UINT msg, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wparam) == menu) {
            EnableMenuItem(menu, kDisabled, MF_ENABLED);
            CheckMenuItem(menu, kLast, MF_CHECKED);
        }
        if (msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wparam) == zoom)
            EnableMenuItem(zoom, kZoomIn, MF_GRAYED);
        return std::nullopt;
    };
    UINT chosen = track(TPM_RETURNCMD, [&](QMenu* shown) {
        EXPECT_TRUE(action(shown, "&Disabled")->isEnabled());
        EXPECT_TRUE(action(shown, "&Last")->isChecked());
        EXPECT_FALSE(action(shown, "&Open\tCtrl+O")->isChecked());
        // Selecting Zoom directly avoids counting arrow keys, which would change now that Disabled
        // is enabled.
        shown->setActiveAction(action(shown, "&Zoom"));
        keys(shown, {Qt::Key_Right});
        auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(sub, shown);
        EXPECT_FALSE(action(sub, "In")->isEnabled());
        // In is grayed, so Down goes to Out. The keys reach the submenu although shown is passed,
        // because it is the active pop-up.
        keys(shown, {Qt::Key_Down, Qt::Key_Return}); // the first enabled item
    });
    EXPECT_EQ(chosen, UINT(kZoomOut));
    auto seen_inits = take({WM_INITMENUPOPUP});
    ASSERT_EQ(seen_inits.size(), 2u);
    EXPECT_EQ(seen_inits[0], (Seen{owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0}));
    // The low word is the submenu's position in its parent, 3 with the separator counted; the high
    // word is 0 because it is not the window menu.
    EXPECT_EQ(seen_inits[1],
              (Seen{owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(zoom), MAKELPARAM(3, 0)}));
}

TEST_F(PopupMenus, PostsAndTimersFlowWhileOpen) {
    QMenu* open = nullptr;
    // A chain that works only if the menu's nested loop delivers messages: the posted WM_USER
    // starts a timer, and the tick chooses the first item. If either were held back, the menu
    // would stay open and track would not return.
    handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER)
            SetTimer(hwnd, 7, 1, nullptr);
        if (msg == WM_TIMER) {
            // Stopped before the keys are sent, as a 1 ms timer could tick again and spoil the
            // count of two messages.
            KillTimer(hwnd, 7);
            keys(open, {Qt::Key_Down, Qt::Key_Return});
        }
        return std::nullopt;
    };
    UINT chosen = track(TPM_RETURNCMD, [&](QMenu* shown) {
        open = shown;
        PostMessageW(owner, WM_USER, 0, 0);
    });
    EXPECT_EQ(chosen, UINT(kOpen));
    EXPECT_EQ(take({WM_USER, WM_TIMER}).size(), 2u);
}

TEST_F(PopupMenus, OwnerDestroyedWhileOpenEndsTheMenu) {
    handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER)
            DestroyWindow(hwnd);
        return std::nullopt;
    };
    // No key closes this menu; the owner's destruction has to. The flags are 0, so TRUE stands for
    // a finished call, not for a choice.
    EXPECT_EQ(track(0, [&](QMenu*) { PostMessageW(owner, WM_USER, 0, 0); }), TRUE);
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(PopupMenus, AlignmentPutsTheCornerAtThePoint) {
    struct Case {
        UINT flags;
        bool right, bottom;
    };
    for (const auto& c : {Case{TPM_LEFTALIGN | TPM_TOPALIGN, false, false},
                          Case{TPM_RIGHTALIGN | TPM_BOTTOMALIGN, true, true}}) {
        QRect at;
        track(
            c.flags,
            [&](QMenu* shown) {
                // Read while the menu is open; Escape on the next line closes it.
                at = shown->geometry();
                keys(shown, {Qt::Key_Escape});
            },
            300, 250);
        // QRect's right() is the last pixel inside: a menu 100 wide from 200 has right() = 299,
        // and adding 1 gives the edge at 300. The same holds for bottom().
        EXPECT_EQ(c.right ? at.right() + 1 : at.left(), 300) << c.flags;
        EXPECT_EQ(c.bottom ? at.bottom() + 1 : at.top(), 250) << c.flags;
    }
}

TEST_F(PopupMenus, BadCallsFail) {
    HMENU stale = CreatePopupMenu();
    DestroyMenu(stale);
    EXPECT_FALSE(TrackPopupMenu(stale, 0, 0, 0, 0, owner, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
    HWND gone = make(WS_POPUP, {0, 0, 10, 10});
    DestroyWindow(gone);
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, gone, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    // Starts as TRUE so that the check fails unless the inner call really ran and was refused.
    BOOL nested = TRUE;
    track(0, [&](QMenu* shown) {
        nested = TrackPopupMenu(zoom, 0, 0, 0, 0, owner, nullptr);
        keys(shown, {Qt::Key_Escape});
    });
    EXPECT_FALSE(nested);
    // Read after the outer menu has closed, so closing it must not overwrite the error set by the
    // inner call.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_POPUP_ALREADY_ACTIVE));
}

TEST_F(PopupMenus, CursorPositionOnAnyThread) {
    QCursor::setPos(QPoint(123, 45));
    POINT here{};
    ASSERT_TRUE(GetCursorPos(&here));
    EXPECT_EQ(here.x, 123);
    EXPECT_EQ(here.y, 45);
    POINT there{};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        GetCursorPos(&there);
        // Set before the message is posted: the post wakes the loop, which then tests the flag
        // again. In the other order the loop could wake, find the flag unset and go on waiting.
        done = true;
        PostMessageW(owner, WM_NULL, 0, 0);
    });
    run_modal_loop([&] { return done.load(); });
    // Joined after the loop, so the GUI thread handles messages while the worker asks for the
    // position. The join also makes the worker's write to there visible to the checks below.
    worker.join();
    EXPECT_EQ(there.x, 123);
    EXPECT_EQ(there.y, 45);
    EXPECT_FALSE(GetCursorPos(nullptr));
}

class MenuBars : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        view = CreatePopupMenu();
        AppendMenuW(view, MF_STRING, kOpen, u"&Grid\tCtrl+G");
        AppendMenuW(view, MF_STRING, kLast, u"&Toolbar");
        menu = CreateMenu();
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), u"&View");
    }
    void TearDown() override {
        GuiTest::TearDown();
        // Takes the view submenu with it. A window's menu bar refers to this menu, so it is
        // destroyed after the base's TearDown.
        DestroyMenu(menu);
    }

    HWND framed() {
        // Position 40, 40 and size 400 by 300 give the same outer rectangle as the plain window
        // with edges 40, 40, 440, 340, so their client areas can be compared directly.
        return CreateWindowExW(0, kClass, u"framed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400,
                               300, nullptr, menu, nullptr, nullptr);
    }
    static QMenuBar* bar_of(HWND hwnd) { return widget_of(hwnd)->findChild<QMenuBar*>(); }
    static RECT client_on_screen(HWND hwnd) {
        RECT r;
        GetClientRect(hwnd, &r);
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HMENU menu = nullptr;
    HMENU view = nullptr;
};

// RECT is a plain C structure without a comparison of its own.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(MenuBars, BarTakesItsHeightFromTheClientAreaAndFollowsSetMenu) {
    HWND plain = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {40, 40, 440, 340});
    HWND hwnd = framed();
    const int bar_height = GetSystemMetrics(SM_CYMENU);
    RECT without = client_on_screen(plain), with = client_on_screen(hwnd);
    EXPECT_EQ(with.top, without.top + bar_height);
    EXPECT_EQ(with.bottom, without.bottom);
    RECT adjusted = with, window;
    // Grows the client area back to a window with a menu. The result has to be the real window
    // rectangle, so the calculation and the layout must use the same bar height.
    AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, TRUE, 0);
    GetWindowRect(hwnd, &window);
    EXPECT_TRUE(adjusted == window);
    EXPECT_EQ(GetMenu(hwnd), menu);
    EXPECT_EQ(GetMenu(plain), nullptr);

    QMenuBar* bar = bar_of(hwnd);
    ASSERT_NE(bar, nullptr);
    QWidget* widget = widget_of(hwnd);
    // bottomLeft() is the bar's last row, so one pixel further down is the client area's first
    // row, with no gap or overlap.
    EXPECT_EQ(widget->mapToGlobal(bar->geometry().bottomLeft()) + QPoint(0, 1),
              QPoint(with.left, with.top));
    EXPECT_EQ(bar->width(), with.right - with.left);
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->text(), "&View");

    take({});
    EXPECT_TRUE(SetMenu(hwnd, nullptr));
    EXPECT_EQ(bar_of(hwnd), nullptr);
    EXPECT_TRUE(client_on_screen(hwnd) == without);
    auto sizes = take({WM_SIZE});
    // Removing the bar makes the client area taller, which the window must learn through a single
    // WM_SIZE with the new height in the high word.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(HIWORD(sizes[0].lparam), without.bottom - without.top);

    // Added while the menu is detached, so attaching it shows both items at once. The item added
    // next, while it is attached, stays out of the bar until DrawMenuBar, when the count goes from
    // 2 to 3.
    AppendMenuW(menu, MF_STRING, kZoomIn, u"&Help");
    EXPECT_TRUE(SetMenu(hwnd, menu));
    EXPECT_TRUE(client_on_screen(hwnd) == with);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, kZoomOut, u"&Off");
    EXPECT_EQ(bar_of(hwnd)->actions().size(), 2); // until drawn again
    EXPECT_TRUE(DrawMenuBar(hwnd));
    ASSERT_EQ(bar_of(hwnd)->actions().size(), 3);
    EXPECT_FALSE(bar_of(hwnd)->actions()[2]->isEnabled());

    HWND child = make(WS_CHILD | WS_VISIBLE, {0, 0, 20, 20}, hwnd, 9);
    // A child window cannot have a menu; its menu slot holds its control id, here 9, so GetMenu
    // must not return that as a handle.
    EXPECT_FALSE(SetMenu(child, menu));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CHILD_WINDOW_MENU));
    EXPECT_EQ(GetMenu(child), nullptr);
    HMENU stale = CreateMenu();
    DestroyMenu(stale);
    EXPECT_FALSE(SetMenu(hwnd, stale));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
}

TEST_F(MenuBars, OpeningAMenuAppliesItsInitStatesAndAChoicePostsItsCommand) {
    handler = [&](HWND, UINT msg, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wparam) == view) {
            CheckMenuItem(view, kOpen, MF_CHECKED);
            EnableMenuItem(view, kLast, MF_GRAYED);
        }
        return std::nullopt;
    };
    HWND hwnd = framed();
    QMenuBar* bar = bar_of(hwnd);
    take({});
    // Opens the menu without a blocking call, so no modal hook is needed and the pop-up can be
    // examined right after the click.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[0]).center());
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(open, nullptr);
    // The lParam is 0 because View is the first item of the bar and not the window menu.
    EXPECT_EQ(take({WM_INITMENUPOPUP}),
              (std::vector<Seen>{{hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 0}}));
    ASSERT_EQ(open->actions().size(), 2);
    EXPECT_EQ(open->actions()[0]->text(), "&Grid\tCtrl+G"); // shown with its accelerator
    EXPECT_TRUE(open->actions()[0]->isChecked());
    EXPECT_FALSE(open->actions()[1]->isEnabled());
    QTest::keyClick(open, Qt::Key_Down);
    QTest::keyClick(open, Qt::Key_Return);
    EXPECT_TRUE(take({WM_COMMAND}).empty()); // posted
    MSG msg;
    // Dispatching by hand delivers the posted command; the wParam then holds the plain id, since
    // the high word is 0 for a menu.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_EQ(take({WM_COMMAND}), (std::vector<Seen>{{hwnd, WM_COMMAND, kOpen, 0}}));
}

} // namespace
} // namespace velm::ui::testing

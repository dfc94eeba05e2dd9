// The Qt loop pumps the GUI thread's queue: posts and sends from workers, timers in modal loops,
// quitting from a nested loop, idle processing.
#include "gui_fixture.h"

#include <thread>

namespace velm::ui::testing {
namespace {

constexpr UINT kStep = WM_APP + 1;
constexpr UINT kLast = WM_APP + 2;

using Bridge = GuiTest;

// The worker posts five steps, sends one message and then posts the last one, whose value 7
// becomes the exit code of run().
TEST_F(Bridge, WorkerPostsArriveInOrderAndSendsRunOnTheGuiThread) {
    HWND hwnd = make(WS_OVERLAPPEDWINDOW, {0, 0, 200, 100});
    DWORD gui_thread = GetCurrentThreadId();
    DWORD ran_on = 0;
    handler = [&](HWND, UINT msg, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
        if (msg == kLast)
            PostQuitMessage(int(wparam));
        if (msg == WM_USER) {
            ran_on = GetCurrentThreadId();
            return 42;
        }
        return std::nullopt;
    };
    LRESULT sent = 0;
    std::thread worker([&] {
        for (WPARAM i = 0; i < 5; ++i)
            PostMessageW(hwnd, kStep, i, 0);
        // This blocks the worker until the GUI thread answers, so the loop has to run before
        // join(); joining first would leave both threads waiting.
        sent = SendMessageW(hwnd, WM_USER, 0, 0);
        PostMessageW(hwnd, kLast, 7, 0);
    });
    EXPECT_EQ(gui->run(), 7);
    worker.join();
    EXPECT_EQ(sent, 42);
    EXPECT_EQ(ran_on, gui_thread);
    std::vector<WPARAM> order;
    for (const auto& s : take({kStep}))
        order.push_back(s.wparam);
    EXPECT_EQ(order, (std::vector<WPARAM>{0, 1, 2, 3, 4}));
}

TEST_F(Bridge, ModalLoopsDispatchTimersAndPostsAndHandQuitToTheOuterLoop) {
    HWND hwnd = make(WS_OVERLAPPEDWINDOW, {0, 0, 200, 100});
    int ticks = 0;
    handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The third tick stops the timer and posts the message that ends the modal loop, so both
        // kinds of message have to get through.
        if (msg == WM_TIMER && ++ticks == 3) {
            KillTimer(h, 1);
            PostMessageW(h, kLast, 0, 0);
        }
        return std::nullopt;
    };
    SetTimer(hwnd, 1, 10, nullptr);
    bool last_seen = false;
    EXPECT_TRUE(run_modal_loop([&] {
        // The condition looks through the messages the fixture has recorded and becomes true once
        // kLast is among them.
        for (const auto& s : seen)
            last_seen = last_seen || s.msg == kLast;
        return last_seen;
    }));
    EXPECT_EQ(ticks, 3);

    // WM_QUIT ends the nested loop first, then the outer one with the same code.
    PostQuitMessage(5);
    // The condition never holds, so only the quit can end this loop, which then returns false.
    EXPECT_FALSE(run_modal_loop([] { return false; }));
    EXPECT_EQ(gui->run(), 5);
}

// Covers a post queued before the window is destroyed, a post after it, and a send from another
// thread.
TEST_F(Bridge, PostsToDestroyedWindowsFailOrAreDropped) {
    HWND hwnd = make(WS_OVERLAPPEDWINDOW, {0, 0, 200, 100});
    // Outlives the first window, so there is still one that can receive kLast and end the loop.
    HWND keeper = make(WS_OVERLAPPEDWINDOW, {0, 0, 200, 100});
    handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == kLast)
            PostQuitMessage(0);
        return std::nullopt;
    };
    EXPECT_TRUE(PostMessageW(hwnd, kStep, 0, 0));
    DestroyWindow(hwnd);
    EXPECT_FALSE(PostMessageW(hwnd, kStep, 1, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    // The GUI thread waits in join() and handles no messages here, so the send has to fail without
    // its help.
    std::thread([&] { EXPECT_FALSE(SendMessageW(hwnd, kStep, 2, 0)); }).join();
    PostMessageW(keeper, kLast, 0, 0);
    EXPECT_EQ(gui->run(), 0);
    // The first post was accepted while the window lived, yet it must not be delivered after the
    // destruction.
    EXPECT_TRUE(take({kStep}).empty());
}

TEST_F(Bridge, IdleRunsBeforeBlockingUntilItHasNothingMoreToDo) {
    HWND hwnd = make(WS_OVERLAPPEDWINDOW, {0, 0, 200, 100});
    std::vector<LONG> counts;
    // Returning true asks for another idle call with the next count. At count 2 it posts kLast and
    // returns false, so the loop has a message to wake for.
    gui->on_idle = [&](LONG count) {
        counts.push_back(count);
        if (count == 2)
            PostMessageW(hwnd, kLast, 0, 0);
        return count < 2;
    };
    handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == kLast)
            PostQuitMessage(0);
        return std::nullopt;
    };
    PostMessageW(hwnd, kStep, 0, 0);
    EXPECT_EQ(gui->run(), 0);
    // Further idle rounds may add counts after the first three. The assertion stops the test if
    // there are fewer, since the next line reads three elements.
    ASSERT_GE(counts.size(), 3u);
    EXPECT_EQ(std::vector<LONG>(counts.begin(), counts.begin() + 3), (std::vector<LONG>{0, 1, 2}));
}

} // namespace
} // namespace velm::ui::testing

// Message queues: ordering, sending across threads, posting, timers and waits.
#include <windows.h>

#include "velm/win32/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The upper bound on each wait that should end by itself. A passing test does not spend it; a
// broken one fails after ten seconds instead of hanging.
constexpr auto kPatience = 10s;

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// The window procedure of the test windows. The handler pointer arrives as the creation parameter
// and is stored during WM_NCCREATE, before the lookup below, so the handler sees that message too.
// A message that comes before the pointer is stored, or for an empty Handler, goes to
// DefWindowProcW; calling an empty std::function would throw.
LRESULT CALLBACK route(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* handler = reinterpret_cast<Handler*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return handler && *handler ? (*handler)(hwnd, msg, wparam, lparam)
                               : DefWindowProcW(hwnd, msg, wparam, lparam);
}

// The window keeps the pointer and not a copy, so the Handler must outlive the window. The window
// belongs to the calling thread, and its messages go to that thread's queue.
HWND make_window(Handler* handler) {
    // A static local is initialised once even when several threads arrive together, so the class
    // is registered a single time although LoopThread calls this from its own thread.
    static ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = route;
        wc.lpszClassName = u"VelmMessagesTest";
        return RegisterClassExW(&wc);
    }();
    EXPECT_NE(atom, 0);
    return CreateWindowExW(0, u"VelmMessagesTest", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           nullptr, handler);
}

// Records the user messages a window receives.
Handler recorder(std::vector<UINT>* seen) {
    return [seen](HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) -> LRESULT {
        // Creation and destruction messages lie below WM_USER. Leaving them out lets the tests
        // compare the whole vector with the messages they sent themselves.
        if (msg >= WM_USER)
            seen->push_back(msg);
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    };
}

// A one-shot signal between threads.
class Flag {
public:
    void raise() {
        // Setting a promise twice throws, and a queue observer may run more than once, so only the
        // first call gets through.
        if (!raised_.exchange(true))
            promise_.set_value();
    }
    bool wait() const { return future_.wait_for(kPatience) == std::future_status::ready; }

private:
    std::atomic<bool> raised_{false};
    std::promise<void> promise_;
    // Built from promise_, so it must stay declared after it: members are initialised in
    // declaration order.
    std::shared_future<void> future_ = promise_.get_future().share();
};

// A thread that owns a message-only window and pumps its queue until WM_QUIT.
class LoopThread {
public:
    // Returns once the new thread has published its window and id, so both fields are valid from
    // then on. before_loop runs after that point and before the first GetMessageW, which lets a
    // test hold the thread in a state where its window exists but no message is served.
    explicit LoopThread(Handler* handler, std::function<void()> before_loop = {}) {
        std::promise<std::pair<HWND, DWORD>> ready;
        thread_ = std::thread([&ready, handler, before_loop] {
            HWND hwnd = make_window(handler);
            ready.set_value({hwnd, GetCurrentThreadId()});
            if (before_loop)
                before_loop();
            MSG msg;
            // GetMessageW gives 0 for WM_QUIT and -1 for an error; testing for > 0 ends the loop
            // on both.
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
        });
        std::tie(hwnd, thread_id) = ready.get_future().get();
    }
    ~LoopThread() { quit_and_join(); }

    // May be called early and again by the destructor: after the first join the thread is no
    // longer joinable and the call does nothing. Messages posted before this call are still
    // dispatched ahead of WM_QUIT. The join also makes what the handler wrote readable without a
    // lock.
    void quit_and_join() {
        if (!thread_.joinable())
            return;
        PostThreadMessageW(thread_id, WM_QUIT, 0, 0);
        thread_.join();
    }

    HWND hwnd{};
    DWORD thread_id = 0;

private:
    std::thread thread_;
};

// Retrieves and dispatches the calling thread's messages until `done`; fails after kPatience.
void pump_until(const std::function<bool(const MSG&)>& done) {
    // With no window the system picks the id, so it has to be kept for the comparison and for
    // KillTimer. 10s / 1ms gives 10000, the period in milliseconds.
    UINT_PTR watchdog = SetTimer(nullptr, 0, UINT(kPatience / 1ms), nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The window is tested as well as the id, because a window's own timer may carry the same
        // number. The watchdog is caught before dispatch and is never shown to `done`.
        if (msg.message == WM_TIMER && !msg.hwnd && msg.wParam == watchdog) {
            ADD_FAILURE() << "timed out pumping messages";
            break;
        }
        DispatchMessageW(&msg);
        // Asked after the dispatch, so window and timer procedures have already run for this
        // message when the predicate sees it.
        if (done(msg))
            break;
    }
    KillTimer(nullptr, watchdog);
}

// The messages are queued in an order unlike the expected one: the timer is due first, the quit is
// posted before WM_USER + 3, and the sent message comes last. The result can therefore come only
// from the priorities of the queue.
TEST(MessageQueue, SentFirstThenPostedInOrderThenTimerThenQuit) {
    std::vector<UINT> order;
    Handler handler = recorder(&order);
    HWND hwnd = make_window(&handler);
    ASSERT_TRUE(SetTimer(hwnd, 7, USER_TIMER_MINIMUM, nullptr));
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_TRUE(WaitMessage()); // returns once the timer is due

    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 2, 0, 0);
    // Quitting is a state of the queue and not an entry in it, so WM_USER + 3, posted afterwards,
    // is still retrieved before WM_QUIT.
    PostQuitMessage(3);
    PostMessageW(hwnd, WM_USER + 3, 0, 0);
    Flag queued;
    // Installed after the posts, so that what raises the flag is the message from the sender
    // thread. Starting the loop without waiting for it would let the posted messages be retrieved
    // before the send had arrived.
    velm::win32::set_queue_observer([&queued] { queued.raise(); });
    std::thread sender([hwnd] { SendMessageW(hwnd, WM_USER + 4, 0, 0); });
    ASSERT_TRUE(queued.wait());
    velm::win32::set_queue_observer({});

    // The procedure records the sent message; the loop records what it retrieves.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Nothing here is dispatched, so the recorder does not add the posted messages a second
        // time. The sent one runs inside GetMessageW and is never returned in msg.
        order.push_back(msg.message);
        if (msg.message == WM_TIMER) {
            EXPECT_EQ(msg.wParam, 7u);
            // The timer is periodic and ranks before the quit; left alive, it could come due again
            // and add another WM_TIMER.
            KillTimer(hwnd, 7);
        }
    }
    // Only possible after the loop: the sender stays blocked in SendMessageW until this thread has
    // run WM_USER + 4.
    sender.join();
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(order,
              (std::vector<UINT>{WM_USER + 4, WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_TIMER}));
    DestroyWindow(hwnd);
}

TEST(MessageQueue, FiltersTakeMatchingMessagesOnly) {
    std::vector<UINT> seen;
    Handler handler = recorder(&seen);
    HWND hwnd = make_window(&handler);
    for (UINT m : {WM_USER + 1, WM_USER + 2, WM_USER + 3})
        PostMessageW(hwnd, m, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);

    MSG msg;
    // Both ends of the range are included. PM_NOREMOVE leaves WM_USER + 2 in place, so the next
    // call has to find the same message again.
    ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_USER + 2, WM_USER + 3, PM_NOREMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 2));
    ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_USER + 2, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 2));
    // A window of -1 selects messages that belong to no window, so WM_APP is taken although
    // WM_USER + 1 was posted earlier.
    ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_APP));
    EXPECT_EQ(msg.hwnd, nullptr);
    std::vector<UINT> rest;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        rest.push_back(msg.message);
    EXPECT_EQ(rest, (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
    EXPECT_TRUE(seen.empty()); // nothing was dispatched
    DestroyWindow(hwnd);
}

TEST(SendMessage, RunsOnTheWindowThreadWhileTheSenderServesItsOwnWindows) {
    DWORD main_proc_thread = 0, worker_proc_thread = 0;
    Handler main_handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m != WM_USER + 2)
            return DefWindowProcW(h, m, w, l);
        main_proc_thread = GetCurrentThreadId();
        return 2;
    };
    HWND main_hwnd = make_window(&main_handler);
    Handler worker_handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m != WM_USER + 1)
            return DefWindowProcW(h, m, w, l);
        worker_proc_thread = GetCurrentThreadId();
        // The main thread is blocked in its own SendMessageW at this moment and has to serve this
        // call from inside it, or both threads would wait for each other. It answers 2, so the
        // outer send returns 40 + 2 = 42.
        return 40 + SendMessageW(main_hwnd, WM_USER + 2, 0, 0); // back to the waiting sender
    };
    // Declared after the handler and the variables it captures, so that on any exit the thread is
    // joined before they are destroyed.
    LoopThread worker(&worker_handler);

    EXPECT_EQ(SendMessageW(worker.hwnd, WM_USER + 1, 0, 0), 42);
    EXPECT_EQ(worker_proc_thread, worker.thread_id);
    EXPECT_EQ(main_proc_thread, GetCurrentThreadId());
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(worker.hwnd, WM_USER + 1, 0, 0, SMTO_NORMAL, 60000, &result));
    EXPECT_EQ(result, 42u);
    worker.quit_and_join();
    DestroyWindow(main_hwnd);
}

TEST(SendMessage, TimeOutWithdrawsTheMessage) {
    std::vector<UINT> seen;
    Handler handler = recorder(&seen);
    Flag release;
    // Keeps the worker out of its loop, so the message sent below cannot be picked up before its
    // 50 ms are over.
    LoopThread worker(&handler, [&release] { release.wait(); });

    DWORD_PTR result = 0;
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeoutW(worker.hwnd, WM_USER + 1, 0, 0, SMTO_NORMAL, 50, &result), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
    release.raise();
    // Shows that the loop did run after the release. An empty vector would not tell a withdrawn
    // message from a worker that served nothing.
    PostMessageW(worker.hwnd, WM_USER + 2, 0, 0);
    worker.quit_and_join();
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 2})); // the timed-out message never ran
}

TEST(SendMessage, BlockingSenderRunsNoIncomingMessages) {
    std::vector<UINT> main_seen;
    Handler main_handler = recorder(&main_seen);
    HWND main_hwnd = make_window(&main_handler);
    DWORD inner_error = 0;
    Handler worker_handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m != WM_USER + 1)
            return DefWindowProcW(h, m, w, l);
        DWORD_PTR ignored = 0;
        // The 50 ms here are far shorter than the outer 60000, so the worker gives up first and
        // can still answer the blocked sender. It returns 2 for a failed inner send and 1 for a
        // successful one.
        LRESULT sent = SendMessageTimeoutW(main_hwnd, WM_USER + 2, 0, 0, SMTO_NORMAL, 50, &ignored);
        // The last error belongs to the thread, so it must be read on the worker and handed over.
        inner_error = GetLastError();
        return sent ? 1 : 2;
    };
    LoopThread worker(&worker_handler);
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(worker.hwnd, WM_USER + 1, 0, 0, SMTO_BLOCK, 60000, &result));
    EXPECT_EQ(result, 2u); // the blocked sender did not answer the worker's message
    EXPECT_EQ(inner_error, DWORD(ERROR_TIMEOUT));
    MSG msg;
    // Retrieving is what runs pending sent messages, so this gives a message that was not
    // withdrawn its chance to show up in main_seen.
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_TRUE(main_seen.empty()); // and the withdrawn message never runs later
    worker.quit_and_join();
    DestroyWindow(main_hwnd);
}

TEST(SendMessage, ReceiverThreadEndingAnswersTheSender) {
    Handler handler;
    Flag queued;
    std::promise<HWND> made;
    std::thread worker([&] {
        HWND hwnd = make_window(&handler);
        // Set before the window handle is published, so the send cannot arrive unobserved.
        velm::win32::set_queue_observer([&queued] { queued.raise(); });
        made.set_value(hwnd);
        queued.wait(); // a message was sent to this thread: end without running it
    });
    HWND target = made.get_future().get();
    DWORD_PTR result = 1;
    SetLastError(0);
    // The send must fail as soon as the worker ends, not after the 60 seconds, and with the error
    // of a dead window instead of ERROR_TIMEOUT.
    EXPECT_EQ(SendMessageTimeoutW(target, WM_USER, 0, 0, SMTO_NORMAL, 60000, &result), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    worker.join();
    EXPECT_FALSE(IsWindow(target));
}

TEST(PostMessage, DestroyedWindowFailsAndItsQueuedMessagesGoWithIt) {
    std::vector<UINT> seen;
    Handler handler = recorder(&seen);
    HWND hwnd = make_window(&handler);
    ASSERT_TRUE(PostMessageW(hwnd, WM_USER, 0, 0));
    ASSERT_TRUE(DestroyWindow(hwnd));
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

    // A thread that does not own the window gets the same failure. The error code is cleared and
    // read inside the lambda because it is kept per thread.
    std::async(std::launch::async, [hwnd] {
        SetLastError(0);
        EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    }).get();
    EXPECT_TRUE(seen.empty());
}

TEST(PostThreadMessage, NeedsTheThreadToHaveAQueue) {
    Flag go, has_queue;
    std::promise<DWORD> id;
    UINT received = 0;
    std::thread worker([&] {
        id.set_value(GetCurrentThreadId());
        // Holds the worker before its first message call, so that the first post below meets a
        // thread without a queue.
        go.wait();
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // creates the queue
        has_queue.raise();
        if (GetMessageW(&msg, nullptr, 0, 0) > 0)
            received = msg.message;
    });
    DWORD thread_id = id.get_future().get();
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageW(thread_id, WM_USER + 5, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
    go.raise();
    ASSERT_TRUE(has_queue.wait());
    EXPECT_TRUE(PostThreadMessageW(thread_id, WM_USER + 5, 0, 0));
    worker.join();
    EXPECT_EQ(received, UINT(WM_USER + 5));
}

TEST(Timers, FireWithTheirIdsUntilKilledOrTheirWindowIsDestroyed) {
    Handler handler;
    HWND a = make_window(&handler), b = make_window(&handler);
    ASSERT_EQ(SetTimer(a, 5, 10, nullptr), 5u);
    // The same window and id name the same timer, so the period becomes 20 ms and no second timer
    // exists. The two KillTimer calls further down confirm it: one succeeds, the next fails.
    ASSERT_EQ(SetTimer(a, 5, 20, nullptr), 5u); // replaces the first
    ASSERT_EQ(SetTimer(b, 6, 10, nullptr), 6u);
    int a5 = 0, b6 = 0;
    pump_until([&](const MSG& m) {
        if (m.message == WM_TIMER) {
            a5 += m.hwnd == a && m.wParam == 5;
            b6 += m.hwnd == b && m.wParam == 6;
        }
        // Two firings of each show that the timers repeat.
        return a5 >= 2 && b6 >= 2;
    });
    EXPECT_TRUE(KillTimer(a, 5));
    EXPECT_FALSE(KillTimer(a, 5)); // there was one timer 5
    EXPECT_TRUE(DestroyWindow(b));

    // Two firings at 50 ms take about 100 ms. Timers 5 and 6 had periods of 20 and 10 ms, so
    // either of them, if still alive, would come due several times meanwhile and be counted in
    // `others`.
    ASSERT_EQ(SetTimer(a, 8, 50, nullptr), 8u);
    int a8 = 0, others = 0;
    pump_until([&](const MSG& m) {
        if (m.message == WM_TIMER)
            ++(m.hwnd == a && m.wParam == 8 ? a8 : others);
        return a8 >= 2;
    });
    EXPECT_EQ(others, 0);
    DestroyWindow(a);
}

// A timer procedure is a plain function without a context argument, so its calls are recorded in a
// global, which the test clears first.
std::vector<UINT_PTR> g_timer_calls;
void CALLBACK on_timer(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
    EXPECT_EQ(hwnd, nullptr);
    EXPECT_EQ(msg, UINT(WM_TIMER));
    g_timer_calls.push_back(id);
}
void CALLBACK never_called(HWND, UINT, UINT_PTR, DWORD) {
    ADD_FAILURE() << "forged timer ran";
}

TEST(Timers, ThreadTimerRunsItsProcedureThroughDispatch) {
    g_timer_calls.clear();
    // Without a window the id passed in is ignored and a new one is returned.
    UINT_PTR id = SetTimer(nullptr, 0, 10, on_timer);
    ASSERT_NE(id, 0u);
    MSG fired{};
    pump_until([&](const MSG& m) {
        fired = m;
        return m.message == WM_TIMER && m.wParam == id;
    });
    EXPECT_EQ(fired.hwnd, nullptr);
    EXPECT_EQ(fired.lParam, reinterpret_cast<LPARAM>(&on_timer));
    // pump_until stops at the first message of this timer, after dispatching it, so the procedure
    // has run exactly once.
    EXPECT_EQ(g_timer_calls, (std::vector<UINT_PTR>{id}));
    EXPECT_TRUE(KillTimer(nullptr, id));

    // DispatchMessageW calls only procedures of live timers, never an address from a message.
    for (LPARAM proc : {reinterpret_cast<LPARAM>(&never_called), fired.lParam}) {
        // Both messages carry the id of the timer just killed. One names a procedure that was
        // never registered, the other the procedure the timer really had; neither may run.
        MSG forged{nullptr, WM_TIMER, id, proc, 0, {}};
        DispatchMessageW(&forged);
    }
    EXPECT_EQ(g_timer_calls.size(), 1u);
}

TEST(MsgWait, ObjectsComeFirstAndNewInputWakesTheWait) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    MSG msg;
    // Gives this thread its queue, without which the post from the other thread would fail.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), DWORD(WAIT_TIMEOUT));

    DWORD self = GetCurrentThreadId();
    std::thread poster([self] { PostThreadMessageW(self, WM_USER, 0, 0); });
    // With one handle, index 0 is the event and index 1 stands for input in the queue.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 60000, QS_ALLINPUT),
              DWORD(WAIT_OBJECT_0 + 1));
    poster.join();
    // The posted message is waiting, but the mask asks for timers only, so it does not count.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_TIMER), DWORD(WAIT_TIMEOUT));
    SetEvent(event);
    // The event and the unread message are both ready here, and the object wins.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), DWORD(WAIT_OBJECT_0));

    // Input already seen by PeekMessageW is no longer new.
    ResetEvent(event);
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), DWORD(WAIT_TIMEOUT));
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

    SetLastError(0);
    // The queue takes one of the wait slots, so at most MAXIMUM_WAIT_OBJECTS - 1 handles are
    // accepted and this count is one too many.
    EXPECT_EQ(MsgWaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, &event, FALSE, 0, QS_ALLINPUT),
              WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    CloseHandle(event);
}

} // namespace

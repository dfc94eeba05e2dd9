/*
 * Covers waiting on events, mutexes, semaphores and threads, along with critical sections and
 * interlocked operations. Most tests create objects through Handles, bring them into a known state
 * and probe them with zero-timeout waits, which return at once and also take whatever they find
 * signalled. Where ownership or wake-up matters, a second thread plays the other party and is
 * joined before the test ends. Failure cases check both the return value and the last error, which
 * has to be read before another call can change it.
 */
#include <windows.h>
#include "velm/win32/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace velm::win32;

namespace {

constexpr DWORD kLong = 10000; // a wait that should end long before this

// Closes its handles at the end of a test.
struct Handles {
    std::vector<HANDLE> list;
    // Returns the handle so that a creation call can be wrapped in place. A null handle is
    // recorded as a test failure, but the test goes on.
    HANDLE add(HANDLE h) {
        EXPECT_NE(h, nullptr);
        list.push_back(h);
        return h;
    }
    ~Handles() {
        for (HANDLE h : list)
            CloseHandle(h);
    }
};

// The FALSE argument makes the event auto-reset, so one successful wait clears it again.
HANDLE auto_event(Handles& hs, bool set) {
    return hs.add(CreateEventW(nullptr, FALSE, set, nullptr));
}

// This is a real wait and not a mere look: a true result for an auto-reset event also resets it,
// so a test that still needs the signal must set the event again.
bool is_signalled(HANDLE h) {
    return WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}

// Runs `body` on another thread and waits for it to finish.
template <class F> void on_other_thread(F body) {
    // Joining before returning keeps the caller's locals alive for a body that captures them by
    // reference, and puts its checks in order with those of the caller.
    std::thread(body).join();
}

TEST(WaitAny, ReturnsLowestSignalledIndexAndConsumesOnlyThatObject) {
    Handles hs;
    HANDLE manual = hs.add(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE first = auto_event(hs, true);
    HANDLE second = auto_event(hs, true);
    HANDLE set[] = {manual, first, second};

    // Index 0 is unset, so the first wait takes index 1. That event is then reset, the second wait
    // takes index 2, and nothing is left for the third.
    EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), DWORD(WAIT_TIMEOUT));

    // Now indexes 0 and 2 are both set. Index 0 wins both waits, and the final check shows that
    // second was not consumed along the way.
    ASSERT_TRUE(SetEvent(manual));
    ASSERT_TRUE(SetEvent(second));
    EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0); // manual stays set
    EXPECT_TRUE(is_signalled(second));
}

TEST(WaitAny, WakesWhenAnotherThreadSignals) {
    Handles hs;
    HANDLE idle = auto_event(hs, false);
    HANDLE woken = auto_event(hs, false);
    // The setter may run before or after the wait begins. An auto-reset event stays set until a
    // wait takes it, so the signal is not lost in either order.
    std::thread setter([&] { SetEvent(woken); });
    HANDLE set[] = {idle, woken};
    EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    setter.join();
}

TEST(WaitAll, TakesNothingUntilEveryObjectIsSignalled) {
    Handles hs;
    HANDLE event = auto_event(hs, true);
    HANDLE mutex = hs.add(CreateMutexW(nullptr, FALSE, nullptr));
    HANDLE taken = auto_event(hs, false);
    HANDLE release = auto_event(hs, false);
    // The mutex has to be held by a different thread, because a wait by its own owner would
    // succeed through recursion.
    std::thread owner([&] {
        WaitForSingleObject(mutex, INFINITE);
        SetEvent(taken);
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex(mutex);
    });
    // Until taken is set, the owner thread may not have the mutex yet, and the timeout expected
    // below would depend on scheduling.
    ASSERT_EQ(WaitForSingleObject(taken, kLong), WAIT_OBJECT_0);
    HANDLE both[] = {event, mutex};

    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_TRUE(is_signalled(event)); // not consumed by the failed wait
    // The probe above consumed the signal, so it is set again for the wait that should succeed.
    ASSERT_TRUE(SetEvent(event));

    SetEvent(release);
    // A wait for all reports plain WAIT_OBJECT_0 on success. It takes both objects together, which
    // is why the event is reset and the mutex owned afterwards.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, kLong), WAIT_OBJECT_0);
    EXPECT_FALSE(is_signalled(event));
    EXPECT_TRUE(ReleaseMutex(mutex)); // the wait made this thread the owner
    owner.join();
}

TEST(Wait, TimesOutOnUnsignalledObjects) {
    Handles hs;
    HANDLE event = auto_event(hs, false);
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));
    auto start = std::chrono::steady_clock::now();
    // The wait is alertable, yet with nothing to interrupt it the full 30 ms must pass.
    EXPECT_EQ(WaitForSingleObjectEx(event, 30, TRUE), DWORD(WAIT_TIMEOUT));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    HANDLE two[] = {event, auto_event(hs, false)};
    EXPECT_EQ(WaitForMultipleObjects(2, two, TRUE, 0), DWORD(WAIT_TIMEOUT));
}

TEST(Wait, BadArgumentsFailWithTheWindowsError) {
    Handles hs;
    HANDLE event = auto_event(hs, true);
    // The event is signalled when it is closed, so a wait on it can fail only because the handle
    // is no longer valid, not because the event is unset.
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    // Repeating one event is accepted when waiting for any object, as the last check of this test
    // shows. The twice row shows that waiting for all of them rejects duplicates.
    std::fill(std::begin(many), std::end(many), event);
    // The first entry is signalled, but the bad second entry still makes the whole call fail.
    HANDLE with_bad[] = {event, HANDLE(uintptr_t(0x7770))};
    HANDLE twice[] = {event, event};
    struct Case {
        DWORD count;
        const HANDLE* handles;
        BOOL all;
        DWORD error;
    } cases[] = {
        {0, many, FALSE, ERROR_INVALID_PARAMETER},
        {MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, ERROR_INVALID_PARAMETER},
        {1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
        {2, with_bad, FALSE, ERROR_INVALID_HANDLE},
        {1, &closed, FALSE, ERROR_INVALID_HANDLE},
        {2, twice, TRUE, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED) << c.count;
        EXPECT_EQ(GetLastError(), c.error) << c.count;
    }
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // The pseudo handle is valid to wait on, but a running thread is not signalled, so this is a
    // timeout and not a failure.
    EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), DWORD(WAIT_TIMEOUT));
    // The event was set once at the start and is auto-reset, so this success also proves that none
    // of the failed waits above consumed it.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many, FALSE, 0), WAIT_OBJECT_0);
}

TEST(Events, SetResetAndBadHandles) {
    Handles hs;
    HANDLE manual = hs.add(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    EXPECT_TRUE(is_signalled(manual));
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_FALSE(is_signalled(manual));
    HANDLE mutex = hs.add(CreateMutexW(nullptr, FALSE, nullptr));
    // The mutex is a live handle of the wrong type and gets the same error as the null and invalid
    // handles.
    for (HANDLE bad : {HANDLE(nullptr), INVALID_HANDLE_VALUE, mutex}) {
        SetLastError(0);
        EXPECT_FALSE(SetEvent(bad));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(ResetEvent(bad));
    }
}

TEST(Events, NamesAreSharedWithinTheProcess) {
    Handles hs;
    HANDLE a = hs.add(CreateEventW(nullptr, TRUE, FALSE, u"Local\\velm-sync-test-event"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    HANDLE b = hs.add(CreateEventW(nullptr, FALSE, TRUE, u"velm-sync-test-event"));
    // Creating and opening both return a usable handle, so the last error is what tells them
    // apart.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    HANDLE c = hs.add(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"velm-sync-test-event"));
    EXPECT_FALSE(is_signalled(b)); // b is the existing manual-reset event, unset
    SetEvent(a);
    EXPECT_TRUE(is_signalled(b));
    EXPECT_TRUE(is_signalled(c));

    SetLastError(0);
    // Event and semaphore names share one namespace. A name held by an object of another type
    // fails with ERROR_INVALID_HANDLE, not with ERROR_ALREADY_EXISTS.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 0, 1, u"velm-sync-test-event"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"velm-sync-test-missing"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // A backslash that does not follow a known prefix is treated as a path that does not exist.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"a\\b"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(Events, LastHandleClosedNameIsGone) {
    // Handles is not used here because the close must happen before the lookup, not at the end of
    // the test.
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, u"velm-sync-test-transient");
    ASSERT_NE(h, nullptr);
    CloseHandle(h);
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"velm-sync-test-transient"), nullptr);
}

TEST(Events, OtherLayersSetAndWaitThroughTheObject) {
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    auto event = lookup_handle_as<Event>(h);
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->manual_reset());
    std::thread waiter([&] { EXPECT_EQ(WaitForSingleObject(h, kLong), WAIT_OBJECT_0); });
    // The waiter's wait consumes this signal, so is_set is false once the thread has been joined.
    event->set();
    waiter.join();
    EXPECT_FALSE(event->is_set());
    CloseHandle(h);
    event->set(); // the object outlives its last handle while referenced
    EXPECT_EQ(event->wait(0), WAIT_OBJECT_0);
}

TEST(Mutexes, RecursiveOwnershipAndReleaseByNonOwner) {
    Handles hs;
    // Creation with initial ownership counts as one and the wait makes it two. The first release
    // therefore still keeps other threads out, the second frees the mutex, and a third fails.
    HANDLE mutex = hs.add(CreateMutexW(nullptr, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    on_other_thread([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 0), DWORD(WAIT_TIMEOUT));
        SetLastError(0);
        EXPECT_FALSE(ReleaseMutex(mutex));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    });
    EXPECT_TRUE(ReleaseMutex(mutex));
    on_other_thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), DWORD(WAIT_TIMEOUT)); });
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    on_other_thread([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(mutex));
    });
    EXPECT_FALSE(ReleaseMutex(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Mutexes, OwnerThreadEndingAbandonsTheMutex) {
    Handles hs;
    HANDLE event = auto_event(hs, false);
    HANDLE mutex = hs.add(CreateMutexW(nullptr, FALSE, nullptr));
    // The thread ends while holding the mutex twice and without releasing it, which is what makes
    // it abandoned.
    on_other_thread([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    });
    HANDLE set[] = {event, mutex};
    // The event at index 0 is never set, so the result names index 1, offset from WAIT_ABANDONED_0
    // instead of WAIT_OBJECT_0.
    EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, kLong), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex)); // ownership came with the abandoned wait, count 1
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // abandonment is reported once
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Semaphores, CountsAndLimits) {
    Handles hs;
    // The semaphore starts at 1 with a maximum of 2, so one wait brings it to zero.
    HANDLE sem = hs.add(CreateSemaphoreW(nullptr, 1, 2, nullptr));
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), DWORD(WAIT_TIMEOUT));
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(sem, 2, &previous));
    EXPECT_EQ(previous, 0);
    // The count is already 2, and one more would pass the maximum. The refused release leaves it
    // at 2, as the two successful waits below confirm.
    EXPECT_FALSE(ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));
    EXPECT_FALSE(ReleaseSemaphore(sem, 0, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // Listing the semaphore twice does not take two counts at once. Each wait takes one and
    // reports the lowest index.
    HANDLE two[] = {sem, sem};
    EXPECT_EQ(WaitForMultipleObjects(2, two, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, two, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, two, FALSE, 0), DWORD(WAIT_TIMEOUT));

    // The pairs are a zero maximum, a negative initial count and an initial count above the
    // maximum.
    for (auto [initial, maximum] : {std::pair{0, 0}, {-1, 1}, {2, 1}}) {
        EXPECT_EQ(CreateSemaphoreW(nullptr, initial, maximum, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
}

TEST(CriticalSections, RecursiveAndExclusive) {
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
    EnterCriticalSection(&cs);
    // The owner may enter again and then has to leave twice, so after one leave the section is
    // still closed to other threads.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    on_other_thread([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); });
    LeaveCriticalSection(&cs);
    on_other_thread([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); });
    LeaveCriticalSection(&cs);
    on_other_thread([&] {
        EXPECT_TRUE(TryEnterCriticalSection(&cs));
        LeaveCriticalSection(&cs);
    });
    DeleteCriticalSection(&cs);
    EXPECT_FALSE(InitializeCriticalSectionAndSpinCount(nullptr, 0));
}

TEST(Interlocked, ReturnValuesFollowWindows) {
    // Increment and decrement return the new value, while the exchange forms return the old one.
    // The value goes 5, 6, 5, 9, 12, stays 12 on the failed comparison and ends at 1.
    LONG volatile v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 0), 12); // no match: unchanged
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);

    // The start value lies beyond 32 bits, so an operation that handled only the low half would
    // give a wrong result.
    LONG64 volatile w = LONG64(1) << 40;
    EXPECT_EQ(InterlockedIncrement64(&w), (LONG64(1) << 40) + 1);
    EXPECT_EQ(InterlockedExchangeAdd64(&w, -1), (LONG64(1) << 40) + 1);
    EXPECT_EQ(InterlockedCompareExchange64(&w, 7, LONG64(1) << 40), LONG64(1) << 40);
    EXPECT_EQ(InterlockedExchange64(&w, 0), 7);

    int a = 0, b = 0;
    PVOID volatile p = &a;
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &a), &a);
    EXPECT_EQ(InterlockedExchangePointer(&p, nullptr), &b);

    // Four threads add 10000 each. A lost update would leave the total below 40000, and joining
    // first means that no thread is still writing when it is read.
    ULONG volatile refs = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                InterlockedIncrement(&refs);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(refs, 40000u);
}

} // namespace

/*
 * Tests the life of a thread from creation to its signalled handle and exit code, plus suspension,
 * priorities, ids and exit actions. Gate lets a test hold a new thread at a known point: the
 * thread reports through started, then waits for go. ExitLog registers an exit action and records
 * the ids it receives. Tests wait on the thread handle before their Gate goes out of scope,
 * because the thread works on it through a raw pointer.
 */
#include <windows.h>
#include "velm/win32/threads.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace velm::win32;

namespace {

constexpr DWORD kLong = 10000;

// Both events are manual-reset and stay set, so go may be opened before the thread exists and
// started can be checked after the thread has ended.
struct Gate {
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD seen_id = 0;
    ~Gate() {
        CloseHandle(started);
        CloseHandle(go);
    }
};

DWORD WINAPI gated_thread(LPVOID arg) {
    auto* gate = static_cast<Gate*>(arg);
    // The id is stored before started is set, so a test that has waited for started can read it
    // without a lock.
    gate->seen_id = GetCurrentThreadId();
    SetEvent(gate->started);
    WaitForSingleObject(gate->go, INFINITE);
    return 42;
}

// The extra call level means that ExitThread has to end the thread from inside a nested frame,
// without returning to the thread function.
void leave_through_exit_thread() {
    ExitThread(7);
}

DWORD WINAPI exiting_thread(LPVOID) {
    leave_through_exit_thread();
    // This is not reached, so an exit code of 0 instead of 7 would show that ExitThread had come
    // back.
    return 0;
}

// Records the thread ids the exit actions saw.
struct ExitLog {
    std::mutex lock;
    std::vector<DWORD> ids;
    // Registration comes after lock and ids in declaration order, so both exist by the time the
    // action can run. It captures this, so the object must stay at its address.
    uint64_t action = on_thread_exit([this](DWORD tid) {
        std::lock_guard guard(lock);
        ids.push_back(tid);
    });
    // The action is removed before the members are destroyed, so that a thread ending later does
    // not use them.
    ~ExitLog() { remove_thread_exit_action(action); }
    bool saw(DWORD tid) {
        std::lock_guard guard(lock);
        return std::find(ids.begin(), ids.end(), tid) != ids.end();
    }
};

TEST(Threads, HandleIsSignalledAtTheEndWithTheExitCode) {
    Gate gate;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, gated_thread, &gate, 0, &id);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(gate.started, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(gate.seen_id, id);
    EXPECT_NE(id, GetCurrentThreadId());

    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    // The thread is blocked at the gate here, so it has no exit code of its own yet.
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(thread, 0), DWORD(WAIT_TIMEOUT));

    SetEvent(gate.go);
    EXPECT_EQ(WaitForSingleObject(thread, kLong), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0); // stays signalled
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Threads, ExitThreadEndsTheThreadWithItsCode) {
    HANDLE thread = CreateThread(nullptr, 64 * 1024, exiting_thread, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, kLong), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
}

TEST(Threads, SuspendedThreadRunsAfterResume) {
    Gate gate;
    // With go already open, suspension is the only thing that can hold the thread back.
    SetEvent(gate.go);
    HANDLE thread = CreateThread(nullptr, 0, gated_thread, &gate, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(gate.started, 0), DWORD(WAIT_TIMEOUT));
    // The result is the suspend count before the call: 1 for the suspended thread, and 0 below
    // once it has finished.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(gate.started, 0), WAIT_OBJECT_0);
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
}

TEST(ThreadExit, ActionsRunForEveryKindOfThreadBeforeItsHandleIsSignalled) {
    ExitLog log;
    Gate gate;
    SetEvent(gate.go);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, gated_thread, &gate, 0, &id);
    ASSERT_EQ(WaitForSingleObject(thread, kLong), WAIT_OBJECT_0);
    // No further waiting is needed, since the actions must have run before the handle became
    // signalled.
    EXPECT_TRUE(log.saw(id));
    CloseHandle(thread);

    DWORD plain = 0;
    // A thread started without CreateThread must trigger the actions as well. The join makes plain
    // ready to read.
    std::thread([&] { plain = GetCurrentThreadId(); }).join();
    EXPECT_TRUE(log.saw(plain));

    // The destructor of log removes the same action again, so a repeated removal has to be
    // harmless.
    remove_thread_exit_action(log.action);
    std::thread([&] { plain = GetCurrentThreadId(); }).join();
    EXPECT_FALSE(log.saw(plain));
}

TEST(Threads, PriorityIsRecorded) {
    Gate gate;
    // The closed gate keeps the thread alive while its priority is changed and read.
    HANDLE thread = CreateThread(nullptr, 0, gated_thread, &gate, 0, nullptr);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_FALSE(SetThreadPriority(thread, 3));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    SetEvent(gate.go);
    WaitForSingleObject(thread, kLong);
    CloseHandle(thread);

    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
}

TEST(Threads, BadArgumentsFailWithTheWindowsError) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD code = 0;
    // The event is an open handle but not a thread, and it is refused just like null.
    for (HANDLE bad : {HANDLE(nullptr), event}) {
        SetLastError(0);
        EXPECT_FALSE(GetExitCodeThread(bad, &code));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GetThreadPriority(bad), THREAD_PRIORITY_ERROR_RETURN);
        EXPECT_EQ(ResumeThread(bad), DWORD(-1));
    }
    CloseHandle(event);
    EXPECT_FALSE(GetExitCodeThread(GetCurrentThread(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Threads, IdsAndYielding) {
    EXPECT_EQ(GetCurrentProcessId(), DWORD(getpid()));
    // Starting with this thread's own id makes the comparison fail if the lambda never stores
    // another.
    DWORD other = GetCurrentThreadId();
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, GetCurrentThreadId());
    EXPECT_TRUE(SwitchToThread());
    Sleep(0);
    EXPECT_EQ(SleepEx(1, TRUE), 0u);
}

} // namespace

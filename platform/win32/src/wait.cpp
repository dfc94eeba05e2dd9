// The dispatcher: one lock and one condition variable for every in-process waitable, and the
// waits built on it.
#include "sync_internal.h"

#include "velm/win32/threads.h"

#include <array>
#include <chrono>
#include <optional>
#include <sched.h>
#include <thread>

namespace velm::win32 {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait that includes a shared object looks at it again.
constexpr auto kSharedPoll = std::chrono::milliseconds(1);

// Waiters on different objects share the one condition variable, so a signal has to wake them all;
// each then checks its own objects again.
struct Dispatcher {
    std::mutex lock;
    std::condition_variable cv;
};

Dispatcher& dispatcher() {
    static auto* d = new Dispatcher; // outlives static destructors that still signal
    return *d;
}

// The deadline is fixed once per wait, so wake-ups for other objects do not lengthen it. INFINITE
// gives no deadline.
std::optional<Clock::time_point> deadline_after(DWORD timeout_ms) {
    if (timeout_ms == INFINITE)
        return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(timeout_ms);
}

// The lowest ready index wins and later objects stay untouched: with objects 1 and 2 ready, object
// 1 is taken, the result is WAIT_OBJECT_0 + 1 and object 2 keeps its signal.
std::optional<DWORD> try_any(std::span<Waitable* const> objects, DWORD tid) {
    for (DWORD i = 0; i < objects.size(); ++i) {
        switch (objects[i]->try_take(tid)) {
        case Take::taken:
            return WAIT_OBJECT_0 + i;
        case Take::abandoned:
            return WAIT_ABANDONED_0 + i;
        case Take::not_ready:
            break;
        }
    }
    return std::nullopt;
}

// Local objects are checked before anything is taken; shared ones are taken one by one and
// given back when one of them is not available.
std::optional<DWORD> try_all(std::span<Waitable* const> objects, DWORD tid) {
    // Runs with the dispatcher lock held, so local objects found ready here are still ready when
    // they are taken below. Failing here leaves every object unchanged.
    for (auto* object : objects)
        if (!object->is_shared() && !object->ready_for(tid))
            return std::nullopt;
    std::array<Take, MAXIMUM_WAIT_OBJECTS> taken{};
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]->is_shared())
            continue;
        // The dispatcher lock does not hold a shared object still, so a ready check would prove
        // nothing; taking it is the only sure test.
        taken[i] = objects[i]->try_take(tid);
        if (taken[i] == Take::not_ready) {
            // Gives back only what was taken: if index 2 fails, the loop visits 1 and 0, skipping
            // local objects, which have not been taken yet.
            while (i-- > 0)
                if (objects[i]->is_shared())
                    objects[i]->untake(tid);
            return std::nullopt;
        }
    }
    for (size_t i = 0; i < objects.size(); ++i)
        if (!objects[i]->is_shared())
            taken[i] = objects[i]->take(tid) ? Take::abandoned : Take::taken;
    // By now every object is taken, abandoned or not. The result names the first abandoned one, so
    // if only index 1 was abandoned it is WAIT_ABANDONED_0 + 1.
    for (DWORD i = 0; i < objects.size(); ++i)
        if (taken[i] == Take::abandoned)
            return WAIT_ABANDONED_0 + i;
    return WAIT_OBJECT_0;
}

DWORD wait_dispatched(std::span<Waitable* const> objects, bool wait_all, DWORD timeout_ms,
                      DWORD tid) {
    bool poll = false;
    for (auto* object : objects)
        poll = poll || object->is_shared();
    auto deadline = deadline_after(timeout_ms);
    auto& d = dispatcher();
    std::unique_lock lock(d.lock);
    for (;;) {
        // Trying before looking at the clock lets a time-out of 0 still take a ready object, and
        // lets an object that becomes ready right at the deadline win over WAIT_TIMEOUT.
        auto result = wait_all ? try_all(objects, tid) : try_any(objects, tid);
        if (result)
            return *result;
        auto now = Clock::now();
        if (deadline && now >= *deadline)
            return WAIT_TIMEOUT;
        // A shared object can change without this condition variable being notified, so the sleep
        // is cut to kSharedPoll, or to the deadline if that is nearer. Local-only waits sleep
        // until notified.
        if (poll)
            d.cv.wait_until(lock,
                            deadline ? std::min(*deadline, now + kSharedPoll) : now + kSharedPoll);
        else if (deadline)
            d.cv.wait_until(lock, *deadline);
        else
            d.cv.wait(lock);
    }
}

// Resolves and checks the handles of a wait; WAIT_FAILED with the last error set on failure.
DWORD resolve_handles(DWORD count, const HANDLE* handles, BOOL wait_all,
                      std::array<std::shared_ptr<Waitable>, MAXIMUM_WAIT_OBJECTS>& objects) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = lookup_waitable(handles[i]);
        if (!objects[i]) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // Waiting for all cannot take one object twice, so duplicates are refused. Objects are
        // compared, not handles, so two handles to one object count too: for A, B, A the check
        // fails at i = 2, j = 0. A wait for any allows them.
        for (DWORD j = 0; wait_all && j < i; ++j) {
            if (objects[j] == objects[i]) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return WAIT_FAILED;
            }
        }
    }
    return WAIT_OBJECT_0;
}

} // namespace

// A waitable's state must change under this lock before notify_waiters is called. Otherwise a
// waiter could test the old state, miss the notification and go to sleep.
std::mutex& dispatcher_lock() {
    return dispatcher().lock;
}
std::condition_variable& dispatcher_cv() {
    return dispatcher().cv;
}
void notify_waiters() {
    dispatcher().cv.notify_all();
}

// `take` returns true when the object was abandoned; the caller gets it in either case. The caller
// must hold the dispatcher lock so that the test and the take are one step.
Take Waitable::try_take(DWORD tid) {
    if (!ready_for(tid))
        return Take::not_ready;
    return take(tid) ? Take::abandoned : Take::taken;
}

DWORD Waitable::wait_alone(DWORD tid, DWORD timeout_ms) {
    Waitable* self = this;
    return wait_dispatched({&self, 1}, false, timeout_ms, tid);
}

// The thread id is that of the caller, passed down so that objects with an owner can test and
// record it.
DWORD wait_for_objects(std::span<Waitable* const> objects, bool wait_all, DWORD timeout_ms) {
    DWORD tid = current_thread_id();
    if (objects.size() == 1)
        return objects[0]->wait_alone(tid, timeout_ms);
    return wait_dispatched(objects, wait_all, timeout_ms, tid);
}

} // namespace velm::win32

using namespace velm::win32;

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return WaitForMultipleObjectsEx(1, &hHandle, FALSE, dwMilliseconds, FALSE);
}

DWORD WINAPI WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL bAlertable) {
    return WaitForMultipleObjectsEx(1, &hHandle, FALSE, dwMilliseconds, bAlertable);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                    DWORD dwMilliseconds) {
    return WaitForMultipleObjectsEx(nCount, lpHandles, bWaitAll, dwMilliseconds, FALSE);
}

// No asynchronous procedure calls are queued in this layer, so alertable waits are plain waits.
DWORD WINAPI WaitForMultipleObjectsEx(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                      DWORD dwMilliseconds, BOOL) {
    // These references keep the objects alive for the whole wait, even if another thread closes
    // the handles; `objects` only borrows from them.
    std::array<std::shared_ptr<Waitable>, MAXIMUM_WAIT_OBJECTS> held;
    if (resolve_handles(nCount, lpHandles, bWaitAll, held) == WAIT_FAILED)
        return WAIT_FAILED;
    std::array<Waitable*, MAXIMUM_WAIT_OBJECTS> objects{};
    for (DWORD i = 0; i < nCount; ++i)
        objects[i] = held[i].get();
    return wait_for_objects({objects.data(), nCount}, bWaitAll != FALSE, dwMilliseconds);
}

void WINAPI Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    // INFINITE has to be caught here: as a plain number it is 4294967295 ms, and the sleep would
    // end after about 49.7 days.
    if (dwMilliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

// The result is 0 because no asynchronous call can cut the sleep short.
DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL) {
    Sleep(dwMilliseconds);
    return 0;
}

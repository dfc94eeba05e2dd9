// WaitMessage and MsgWaitForMultipleObjects: both wait for input that arrived since the thread
// last looked at its queue with GetMessageW or PeekMessageW.
#include "handleapi.h"
#include "message_queue.h"
#include "synchapi.h"
#include "timer.h"

#include <algorithm>
#include <vector>

namespace velm::win32::user {
namespace {

const MessageFilter kAnyMessage(nullptr, 0, 0);

Clock::time_point timer_deadline(const ThreadQueue& queue, DWORD mask) {
    auto due = (mask & QS_TIMER) ? next_timer_due(queue, kAnyMessage) : std::nullopt;
    return due.value_or(Clock::time_point::max());
}

bool has_new_input(const ThreadQueue& queue, DWORD mask) {
    return (queue.wake_bits & mask) != 0 || ((mask & QS_SENDMESSAGE) && !queue.sent.empty()) ||
           timer_deadline(queue, mask) <= Clock::now();
}

// The manual-reset event MsgWaitForMultipleObjects waits on beside the caller's objects; every
// wake-up of the queue sets it.
HANDLE wake_event(ThreadQueue& queue) {
    if (!queue.wake_event)
        queue.wake_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return queue.wake_event;
}

} // namespace
} // namespace velm::win32::user

using namespace velm::win32::user;

BOOL WINAPI WaitMessage(void) {
    auto lock = lock_user();
    auto queue = current_queue(lock);
    while (!has_new_input(*queue, QS_ALLINPUT))
        wait_once(*queue, lock, timer_deadline(*queue, QS_ALLINPUT));
    return TRUE;
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                       DWORD dwMilliseconds, DWORD dwWakeMask) {
    if (nCount >= MAXIMUM_WAIT_OBJECTS || (nCount && !pHandles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    if (fWaitAll) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    auto deadline = dwMilliseconds == INFINITE
                        ? Clock::time_point::max()
                        : Clock::now() + std::chrono::milliseconds(dwMilliseconds);
    std::vector<HANDLE> handles(pHandles, pHandles + nCount);
    QueuePtr queue;
    {
        auto lock = lock_user();
        queue = current_queue(lock);
        handles.push_back(wake_event(*queue));
    }
    if (!handles.back())
        return WAIT_FAILED;
    for (;;) {
        bool input = false;
        Clock::time_point wake;
        {
            auto lock = lock_user();
            input = has_new_input(*queue, dwWakeMask);
            if (input)
                SetEvent(handles.back());
            else
                ResetEvent(handles.back());
            wake = std::min(deadline, timer_deadline(*queue, dwWakeMask));
        }
        // With input ready this only polls, so that signalled objects still come first.
        DWORD r = WaitForMultipleObjects(nCount + 1, handles.data(), FALSE,
                                         input ? 0 : milliseconds_until(wake));
        if (r == WAIT_OBJECT_0 + nCount && input)
            return r;
        if (r == WAIT_TIMEOUT && Clock::now() >= deadline)
            return WAIT_TIMEOUT;
        if (r != WAIT_TIMEOUT && r != WAIT_OBJECT_0 + nCount)
            return r; // one of the caller's objects, an abandoned mutex, or a failure
    }
}

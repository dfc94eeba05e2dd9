// Semaphores, optionally named within the process.
#include "sync_internal.h"

namespace velm::win32 {
namespace {

// Keeps a count that waits lower by one and ReleaseSemaphore raises, with creation and naming left
// to the shared template. The count stays between 0 and the maximum: creation checks the starting
// values, take must follow a true ready_for under the dispatcher lock, and release refuses to
// overshoot.
class Semaphore final : public Waitable {
public:
    Semaphore(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}

    bool ready_for(DWORD) const override { return count_ > 0; }
    bool take(DWORD) override {
        --count_;
        return false;
    }

    DWORD release(LONG n, LONG* previous) {
        {
            std::lock_guard lock(dispatcher_lock());
            // Subtracting avoids the overflow that count_ + n could cause. With maximum 5 and
            // count 3, releasing 2 succeeds; releasing 3 fails and changes nothing, *previous
            // included.
            if (n > maximum_ - count_)
                return ERROR_TOO_MANY_POSTS;
            if (previous)
                *previous = count_;
            count_ += n;
        }
        notify_waiters();
        return ERROR_SUCCESS;
    }

private:
    LONG count_; // guarded by the dispatcher lock
    const LONG maximum_;
};

} // namespace
} // namespace velm::win32

using namespace velm::win32;

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount,
                               LPCWSTR lpName) {
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // An existing semaphore of that name keeps its own count and maximum.
    return create_object_handle<Semaphore>(
        lpName, [&] { return std::make_shared<Semaphore>(lInitialCount, lMaximumCount); });
}

BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
    auto semaphore = lookup_handle_as<Semaphore>(hSemaphore);
    if (!semaphore) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A negative count would pass the limit test in release and lower the semaphore, so it is
    // stopped here.
    if (lReleaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD error = semaphore->release(lReleaseCount, lpPreviousCount);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// Mutexes: unnamed ones live in the process; named ones are shared between processes.
#include "named_mutex.h"
#include "sync_internal.h"

#include "velm/win32/threads.h"

#include <utility>

namespace velm::win32 {
namespace {

// Provides the process-local recursive mutex and the Windows calls to create, open and release
// mutexes. Unnamed ones are built here on Ownable, which keeps owner and count; named ones come
// from open_named_mutex. Both are held as Ownable, so ReleaseMutex serves either. ready_for and
// take do no locking and need the dispatcher lock held, and take relies on ready_for having been
// true.
class Mutex final : public Ownable {
public:
    // The owner counts as ready too; otherwise a thread taking its own mutex again would wait for
    // itself.
    bool ready_for(DWORD tid) const override { return unowned() || owned_by(tid); }

    bool take(DWORD tid) override {
        if (owned_by(tid)) {
            take_again();
            return false;
        }
        take_first(tid);
        // Reads and clears the mark in one step, so an abandonment is reported to the next new
        // owner and not to those after it.
        return std::exchange(abandoned_, false);
    }

private:
    void on_released() override {}
    void on_abandoned() override { abandoned_ = true; }

    bool abandoned_ = false; // guarded by the dispatcher lock
};

std::shared_ptr<Ownable> new_local_mutex(bool initial_owner) {
    // The object must belong to a shared_ptr before take, because take_first calls
    // shared_from_this.
    auto mutex = std::make_shared<Mutex>();
    if (initial_owner) {
        // No other thread can see the mutex yet, but take also adds it to the ownership lists that
        // all threads share.
        std::lock_guard lock(dispatcher_lock());
        mutex->take(current_thread_id());
    }
    return mutex;
}

} // namespace
} // namespace velm::win32

using namespace velm::win32;

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
    std::shared_ptr<Ownable> mutex;
    bool existed = false;
    if (!lpName || !*lpName) {
        mutex = new_local_mutex(bInitialOwner != FALSE);
    } else {
        auto name = object_name(wview(lpName));
        if (!name)
            return nullptr;
        mutex = open_named_mutex(*name, true, bInitialOwner != FALSE, existed);
        if (!mutex)
            return nullptr;
    }
    HANDLE handle = insert_handle(std::move(mutex));
    // The last error is set on success as well, since that is how a caller tells a new mutex from
    // an existing one.
    if (handle)
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner,
                           LPCSTR lpName) {
    if (!lpName)
        return CreateMutexW(lpMutexAttributes, bInitialOwner, nullptr);
    return CreateMutexW(lpMutexAttributes, bInitialOwner, to_utf16(lpName).c_str());
}

HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR lpName) {
    auto name = required_object_name(lpName);
    if (!name)
        return nullptr;
    bool existed = false;
    auto mutex = open_named_mutex(*name, false, false, existed);
    return mutex ? insert_handle(std::move(mutex)) : nullptr;
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
    auto mutex = lookup_handle_as<Ownable>(hMutex);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Ownership belongs to a thread, not to a handle. A mutex taken three times needs three
    // releases from that same thread.
    DWORD error = mutex->release(current_thread_id());
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

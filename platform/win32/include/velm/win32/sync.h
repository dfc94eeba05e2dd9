// Waitable objects and the dispatcher behind WaitForSingleObject/WaitForMultipleObjects.
//
// Every in-process waitable keeps its state under one dispatcher lock; a change that may satisfy
// a wait is followed by notify_waiters(). Objects whose state other processes change too (named
// mutexes) are "shared": they are taken with try_take() and a wait that includes one polls it.
#pragma once

#include "velm_basetypes.h"
#include "synchapi.h"
#include "velm/win32/object.h"

#include <memory>
#include <mutex>
#include <span>

namespace velm::win32 {

// The outcome of an attempt to take a waitable for a thread.
enum class Take { not_ready, taken, abandoned };

class VELM_API Waitable : public Object {
public:
    // With the dispatcher lock held: whether a wait by thread `tid` is satisfied now.
    virtual bool ready_for(DWORD tid) const = 0;
    // With the dispatcher lock held and ready_for(tid) true: consume the signal for `tid`
    // (auto-reset, mutex ownership, semaphore count). True when it was an abandoned mutex.
    virtual bool take(DWORD tid) {
        (void)tid;
        return false;
    }

    virtual bool is_shared() const { return false; }
    // With the dispatcher lock held: ready_for + take in one step. Shared objects override it.
    virtual Take try_take(DWORD tid);
    // Gives back what try_take() took when a wait for all objects cannot complete.
    virtual void untake(DWORD tid) { (void)tid; }
    // A wait on this object alone; shared objects block in their own primitive.
    virtual DWORD wait_alone(DWORD tid, DWORD timeout_ms);
};

VELM_API std::mutex& dispatcher_lock();
// Wakes every waiter to look at its objects again. Call after a change made under the lock.
VELM_API void notify_waiters();

// The wait of WaitForMultipleObjects on resolved objects, for the calling thread. Returns
// WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i or WAIT_TIMEOUT; wait-any reports the lowest index
// that is satisfied and takes only that object; wait-all takes all objects at once.
VELM_API DWORD wait_for_objects(std::span<Waitable* const> objects, bool wait_all,
                                DWORD timeout_ms);

// A manual- or auto-reset event. Other layers that hold a reference (from
// lookup_handle_as<Event>) may set, reset and wait on it.
class VELM_API Event final : public Waitable {
public:
    Event(bool manual_reset, bool initially_set) : manual_(manual_reset), set_(initially_set) {}

    void set();
    void reset();
    bool is_set() const;
    bool manual_reset() const { return manual_; }
    // WAIT_OBJECT_0 or WAIT_TIMEOUT.
    DWORD wait(DWORD timeout_ms);

    bool ready_for(DWORD) const override { return set_; }
    bool take(DWORD) override;

private:
    const bool manual_;
    bool set_; // guarded by the dispatcher lock
};

} // namespace velm::win32

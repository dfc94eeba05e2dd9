// Thread objects and the end-of-thread sequence.
#pragma once

#include "velm/win32/sync.h"

#include "processthreadsapi.h"

namespace velm::win32 {

// What a thread handle names; signalled when the thread has ended. Fields are guarded by the
// dispatcher lock.
class Thread final : public Waitable {
public:
    bool ready_for(DWORD) const override { return ended; }

    DWORD id = 0;
    bool ended = false;
    DWORD exit_code = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
    DWORD suspend_count = 0;
};

// The calling thread's object: its CreateThread object, or one made for it on first use.
std::shared_ptr<Thread> current_thread_object();

// Runs the end-of-thread sequence for the calling thread now (abandon its mutexes, then the
// registered actions) instead of at thread-local destruction.
void finish_current_thread();

} // namespace velm::win32

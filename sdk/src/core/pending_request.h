// An OVERLAPPED with an event of its own, for a driver request that may stay pending. Its memory
// must outlive the request, so the owner awaits it (after a cancel when needed) before it goes.
#pragma once

#include "velm/win32/unique_handle.h"

namespace orvsdi {

class PendingRequest {
public:
    PendingRequest() = default;
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    ~PendingRequest() { Await(); }

    // Creates the event; false with the last error set when it cannot be created.
    bool Create(bool manual_reset, bool initially_set);

    OVERLAPPED* overlapped() { return &overlapped_; }
    HANDLE event() const { return event_.get(); }
    // Sent and not completed yet.
    bool pending() const { return !HasOverlappedIoCompleted(&overlapped_); }
    // The completed request's Win32 error (0 on success) and the bytes it returned.
    DWORD Result(HANDLE device, DWORD* returned = nullptr);
    // Waits until the request completed, without time limit.
    void Await();

private:
    OVERLAPPED overlapped_{};
    velm::win32::UniqueHandle event_;
};

} // namespace orvsdi

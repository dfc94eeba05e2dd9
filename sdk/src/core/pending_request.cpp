#include "pending_request.h"

namespace orvsdi {

bool PendingRequest::Create(bool manual_reset, bool initially_set) {
    event_.reset(CreateEventW(nullptr, manual_reset, initially_set, nullptr));
    overlapped_.hEvent = event_.get();
    return static_cast<bool>(event_);
}

DWORD PendingRequest::Result(HANDLE device, DWORD* returned) {
    DWORD bytes = 0;
    const bool ok = GetOverlappedResult(device, &overlapped_, &bytes, FALSE);
    if (returned)
        *returned = bytes;
    return ok ? 0 : GetLastError();
}

void PendingRequest::Await() {
    // The result is stored before the event is set, so a set event after a pending check
    // always finds the request completed.
    while (pending() && event_)
        WaitForSingleObject(event_.get(), INFINITE);
}

} // namespace orvsdi

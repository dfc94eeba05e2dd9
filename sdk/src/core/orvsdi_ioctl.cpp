// The request wrapper: every driver request of an instance goes through here.
#include "orvsdi_gis.h"

#include "identity/log_site.h"

#include <cstring>

using namespace orvsdi;

namespace {

#define IOCTL_SITE ORVSDI_LOG_SITE(log::kGroupIoctl, "ORVSDI_GIS::IOCtl", log::kUnitIoctl)

// Completes a request the system reports pending: waits until it ends, unless it is left
// pending.
DWORD finish_pending(HANDLE device, OVERLAPPED* overlapped, bool leave_pending, DWORD* returned) {
    // When left pending, *returned is not touched, so RawRequest reports 0 bytes. Otherwise TRUE
    // makes the call block until the request ends.
    if (leave_pending || GetOverlappedResult(device, overlapped, returned, TRUE))
        return 0;
    return GetLastError();
}

} // namespace

StatusWord ORVSDI_GIS::IOCtl(DWORD code, BYTE port, void* in, DWORD in_size, void* out,
                             DWORD out_size, OVERLAPPED* overlapped, bool leave_pending) {
    // A buffer too small for a header goes out unchanged. The key is read anew for each request,
    // so one sent after a reopen carries the new key.
    if (in && in_size >= sizeof(VELMCTL_HEADER)) {
        auto* header = static_cast<VELMCTL_HEADER*>(in);
        header->Chnl = port;
        header->Handle = key_.load();
    }
    if (out && out_size)
        std::memset(out, 0, out_size);
    bool left_pending = false;
    DWORD returned = 0;
    const DWORD error = RawRequest(code, in, in_size, out, out_size, overlapped, leave_pending,
                                   &returned, &left_pending);
    // A request left pending is answered later, to its owner.
    const bool answered = error == 0 && !left_pending && out && out_size;
    ULONG result = 0;
    // The result stays 0 when fewer than four bytes came back, and for a pending request, whose
    // buffer still belongs to the driver.
    if (answered && returned >= sizeof(result))
        std::memcpy(&result, out, sizeof(result));
    if (error != 0) {
        log::record(IOCTL_SITE, log::kError, log::kCodeIoFailed,
                    u"DeviceIOCtl(0x%08X) failed. ErrorCode=%d(0x%08X).", code, error, error);
    } else if (result != 0) {
        // Only the low byte is logged, so 0x105 appears as 5; status_of_request below gets the
        // whole value.
        const DWORD low = result & 0xFF;
        log::record(IOCTL_SITE, log::kError, log::kCodeIoResult,
                    u"DeviceIOCtl(0x%08X) returned with result=%d(0x%08X).", code, low, low);
    } else if (answered && returned < out_size) {
        // The rest of the caller's record would read as zeros.
        log::record(IOCTL_SITE, log::kError, log::kCodeIoFailed,
                    u"DeviceIOCtl(0x%08X) returned %d bytes of %d.", code, returned, out_size);
        // Both error and result are 0 here, so the short length must be turned into a failure: 8
        // bytes returned for a 12-byte record end on this line.
        return make_status(ORVSDI_STATUS_FAILED, ERROR_INVALID_DATA);
    }
    return status_of_request(error, result);
}

DWORD ORVSDI_GIS::RawRequest(DWORD code, void* in, DWORD in_size, void* out, DWORD out_size,
                             OVERLAPPED* overlapped, bool leave_pending, DWORD* returned,
                             bool* left_pending) {
    // Lives until the function returns, which lets Close wait for the requests inside. A request
    // left pending is no longer covered after that, and its owner must await it.
    RequestGate::Entry entry(gate_);
    if (entry.refused())
        return ERROR_OPERATION_ABORTED;
    const HANDLE device = device_.load();
    OVERLAPPED local{};
    velm::win32::UniqueHandle local_event;
    if (!overlapped) {
        // The local OVERLAPPED and its event end with this call, so a request using them must not
        // be left pending.
        leave_pending = false;
        // The device is opened overlapped, so even a synchronous request needs an OVERLAPPED. An
        // event of its own keeps the completion of a concurrent request from ending this wait.
        local_event.reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
        if (!local_event)
            return GetLastError();
        local.hEvent = local_event.get();
        overlapped = &local;
    }
    DWORD bytes = 0;
    DWORD error = 0;
    if (!DeviceIoControl(device, code, in, in_size, out, out_size, &bytes, overlapped)) {
        error = GetLastError();
        if (error == ERROR_IO_PENDING) {
            error = finish_pending(device, overlapped, leave_pending, &bytes);
            // Set only when the system reported the request pending; the caller must initialise
            // the flag to false for the other outcomes.
            if (left_pending)
                *left_pending = leave_pending;
        }
    }
    if (returned)
        *returned = bytes;
    return error;
}

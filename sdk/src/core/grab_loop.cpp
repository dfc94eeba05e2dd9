#include "grab_loop.h"

#include "orvsdi_gis.h"
#include "arg_checks.h"
#include "camera_status.h"
#include "grab_control.h"
#include "prepare.h"

namespace orvsdi {

namespace {

#define THREAD_SITE GRAB_SITE("noexp_ORVSDI_GrabThread")

constexpr DWORD kBackoffMs = 50;      // between lock requests that fail at once
constexpr DWORD kStandardPollMs = 10; // between status reads while the standard is unknown
constexpr ULONGLONG kStandardWaitMs = 2000;
constexpr DWORD kUnknownStandard[2] = {254, 255};

HANDLE duplicate(HANDLE handle) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return copy;
}

bool standard_unknown(const ORVSDI_CameraStatus& s) {
    return s.Flags != 0 && (s.Standard == kUnknownStandard[0] || s.Standard == kUnknownStandard[1]);
}

StatusWord start_dma(ORVSDI_GIS& gis, PortRecord& port) {
    VELMCTL_U32_REQUEST request{};
    request.Value = port.skip_flag;
    VELM_ANSWER answer{};
    return gis.IOCtl(VELMCTL_DMA_START_GRABBING, port.number, &request, sizeof(request), &answer,
                     sizeof(answer));
}

DWORD run_grab(ORVSDI_GIS& gis, PortRecord& port) {
    const BYTE prepared = prepare_camera_data(gis, port.number, port.start_data);
    if (prepared != ORVSDI_STATUS_OK) {
        log::record(THREAD_SITE, log::kError, prepared, u"Prepare Failed!");
        return prepared;
    }
    if (!port.on_grab_thread())
        return ORVSDI_STATUS_FAILED; // stopped while it prepared
    const BYTE started = status_byte(start_dma(gis, port));
    if (started != ORVSDI_STATUS_OK) {
        log::record(THREAD_SITE, log::kError, started, u"VELMCTL_DMA_START_GRABBING failed!");
        stop_grab(gis, port);
        return started;
    }
    GrabLoop loop(gis, port, port.current_ring());
    if (!loop.Create()) {
        stop_grab(gis, port);
        return ORVSDI_STATUS_FAILED;
    }
    // A stop that came while the thread started may have reached the driver before the start.
    if (!port.on_grab_thread()) {
        send_stop(gis, port.number);
        return ORVSDI_STATUS_FAILED;
    }
    SetEvent(port.started_event.get());
    loop.Run();
    return 0;
}

} // namespace

GrabLoop::GrabLoop(ORVSDI_GIS& gis, PortRecord& port, std::shared_ptr<FrameRing> ring)
    : gis_(gis), port_(port), ring_(std::move(ring)) {}

GrabLoop::~GrabLoop() {
    if (lock_.pending())
        gis_.CancelRequest(lock_.overlapped());
}

bool GrabLoop::Create() {
    stop_.reset(duplicate(port_.stop_event.get()));
    camera_.reset(duplicate(port_.camera_event.get()));
    return ring_ && stop_ && camera_ && lock_.Create(true, true);
}

void GrabLoop::Run() {
    unsigned failures_in_a_row = 0;
    while (port_.on_grab_thread()) {
        const StatusWord sent = SendLock();
        Next next = Next::Leave;
        if (status_byte(sent) != ORVSDI_STATUS_OK) {
            next = AfterFailedSend(sent, failures_in_a_row++);
        } else {
            failures_in_a_row = 0;
            const HANDLE waits[] = {stop_.get(), camera_.get(), lock_.event()};
            const DWORD woke = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
            if (woke == WAIT_OBJECT_0 + 1)
                next = OnCameraEvent(true);
            else if (woke == WAIT_OBJECT_0 + 2)
                next = OnLockCompleted();
        }
        if (next == Next::Leave)
            break;
    }
}

StatusWord GrabLoop::SendLock() {
    return gis_.IOCtl(VELMCTL_DMA_LOCK_BUFFER, port_.number, &lock_header_, sizeof(lock_header_),
                      &lock_answer_, sizeof(lock_answer_), lock_.overlapped(), true);
}

// A lock request the instance refused (it closes, or its board is away) ends the loop; other
// failures are retried, after a pause when they repeat, so that a stopped channel does not spin.
GrabLoop::Next GrabLoop::AfterFailedSend(StatusWord sent, unsigned failures_in_a_row) {
    const DWORD error = sent & 0xFFFF;
    if (error == ERROR_OPERATION_ABORTED)
        return Next::Leave;
    LogLockFailure(error);
    const HANDLE waits[] = {stop_.get(), camera_.get()};
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, failures_in_a_row ? kBackoffMs : 0);
    if (woke == WAIT_TIMEOUT)
        return Next::Continue;
    if (woke == WAIT_OBJECT_0 + 1)
        return OnCameraEvent(false);
    return Next::Leave;
}

GrabLoop::Next GrabLoop::OnLockCompleted() {
    if (!port_.on_grab_thread())
        return Next::Leave; // the port was stopped or started again
    const DWORD error = lock_.Result(gis_.device());
    if (error != 0) {
        LogLockFailure(error);
        return Next::Continue;
    }
    Deliver(lock_answer_.Data);
    return Next::Continue;
}

void GrabLoop::Deliver(const DMA_BUFFER_DATA& locked) {
    const DMA_BUFFER_DATA data = locked;
    ORVSDI_FrameInfo info{};
    if (data.dma_status != DMA_STATUS_OK) {
        log::record(THREAD_SITE, log::kError, ORVSDI_STATUS_FAILED,
                    u"ORVEXCTL_DMA_LOCK_BUFFER returns with DMA Status = %d",
                    static_cast<int>(data.dma_status));
        info.dwStatus = data.dma_status;
    } else {
        // The frame's address comes from the ring, never from the answer.
        info.lpRawBuffer = ring_->frame(data.buff_index);
        if (!info.lpRawBuffer) {
            LogLockFailure(ERROR_INVALID_DATA);
            return;
        }
        info.dwFrameNumber = data.fnum;
        info.dwTimeStamp = data.ts;
        info.dwRawSize = ring_->frame_size();
        info.bField = data.field;
        info.dwCount = static_cast<DWORD>(data.count);
    }
    Callback(info);
    Free(data.buff_index);
}

void GrabLoop::Callback(const ORVSDI_FrameInfo& info) {
    if (port_.callback)
        port_.callback(port_.user_data, &info);
}

// A stopped or restarted port no longer owns the frame: its ring was released in the driver.
void GrabLoop::Free(ULONG index) {
    if (!port_.on_grab_thread())
        return;
    VELMCTL_U32_REQUEST request{};
    request.Value = index;
    VELM_ANSWER answer{};
    gis_.IOCtl(VELMCTL_DMA_FREE_BUFFER, port_.number, &request, sizeof(request), &answer,
               sizeof(answer));
}

GrabLoop::Next GrabLoop::OnCameraEvent(bool lock_pending) {
    ResetEvent(camera_.get());
    BYTE connected = 0;
    read_camera_connected(gis_, port_.number, connected);
    if (connected == 1) {
        ORVSDI_CameraStatus status{};
        const Standard standard = WaitForKnownStandard(status);
        if (standard == Standard::Stopped)
            return Next::Leave;
        if (standard == Standard::Known && FormatChanged(status)) {
            stop_grab(gis_, port_);
            ORVSDI_FrameInfo info{};
            info.dwStatus = DMA_STATUS_DICONNECTED;
            Callback(info);
            return Next::Leave;
        }
    }
    return lock_pending ? DropPendingFrame() : Next::Continue;
}

// Polls while the receiver reports a lock without a standard, at most kStandardWaitMs; a stop
// ends the wait at once.
GrabLoop::Standard GrabLoop::WaitForKnownStandard(ORVSDI_CameraStatus& status) {
    const ULONGLONG deadline = GetTickCount64() + kStandardWaitMs;
    for (;;) {
        if (status_byte(read_camera_status(gis_, port_.number, status)) != ORVSDI_STATUS_OK)
            return Standard::Unknown;
        if (!standard_unknown(status))
            return Standard::Known;
        if (GetTickCount64() >= deadline)
            return Standard::Unknown;
        if (WaitForSingleObject(stop_.get(), kStandardPollMs) != WAIT_TIMEOUT)
            return Standard::Stopped;
    }
}

bool GrabLoop::FormatChanged(const ORVSDI_CameraStatus& status) {
    ORVSDI_CameraData prepared{};
    if (status.Flags == 0 || !port_.prepared_copy(prepared))
        return false;
    const ORVSDI_CameraStatus& was = prepared.CameraStatus;
    return status.Width != was.Width || status.Height != was.Height || status.Flags != was.Flags;
}

// The frame locked across a lock change goes back unseen; a stop ends the wait.
GrabLoop::Next GrabLoop::DropPendingFrame() {
    const HANDLE waits[] = {stop_.get(), lock_.event()};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
        return Next::Leave;
    if (lock_.Result(gis_.device()) == 0)
        Free(lock_answer_.Data.buff_index);
    return Next::Continue;
}

void GrabLoop::LogLockFailure(DWORD error) {
    log::record(THREAD_SITE, log::kError, error,
                u"VELMCTL_DMA_LOCK_BUFFER failed: ErrorCode=%d(0x%08X)", error, error);
}

} // namespace orvsdi

DWORD WINAPI noexp_ORVSDI_GrabThread(LPVOID param) {
    auto& port = *static_cast<orvsdi::PortRecord*>(param);
    ORVSDI_GIS& gis = *port.owner;
    const DWORD result = orvsdi::run_grab(gis, port);
    gis.Release(); // may destroy the instance: nothing of it is used after
    return result;
}

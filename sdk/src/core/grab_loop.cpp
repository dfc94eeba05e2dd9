#include "grab_loop.h"

#include "orvsdi_gis.h"
#include "arg_checks.h"
#include "camera_status.h"
#include "grab_threads.h"

namespace orvsdi {

namespace {

#define THREAD_SITE GRAB_SITE("noexp_ORVSDI_GrabThread")

constexpr DWORD kBackoffMs = 50;      // between lock requests that fail at once
constexpr DWORD kStandardPollMs = 10; // between status reads while the standard is unknown
constexpr ULONGLONG kStandardWaitMs = 2000;
constexpr DWORD kUnknownStandard[2] = {254, 255};

bool standard_unknown(const ORVSDI_CameraStatus& s) {
    return s.Flags != 0 && (s.Standard == kUnknownStandard[0] || s.Standard == kUnknownStandard[1]);
}

} // namespace

GrabLoop::GrabLoop(ORVSDI_GIS& gis, PortRecord& port, std::shared_ptr<FrameRing> ring)
    : gis_(gis), port_(port), ring_(std::move(ring)) {}

GrabLoop::~GrabLoop() {
    if (lock_.pending())
        gis_.CancelRequest(lock_.overlapped());
}

bool GrabLoop::Create() {
    stop_ = duplicate_handle(port_.stop_event.get());
    camera_ = duplicate_handle(port_.camera_event.get());
    return ring_ && stop_ && camera_ && lock_.Create(true, true);
}

GrabEnd GrabLoop::Run() {
    unsigned failures_in_a_row = 0;
    while (port_.on_grab_thread()) {
        const StatusWord sent = SendLock();
        Next next = GrabEnd::Stopped;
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
        if (next)
            return *next;
    }
    return GrabEnd::Stopped;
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
        return GrabEnd::Refused;
    LogLockFailure(error);
    const HANDLE waits[] = {stop_.get(), camera_.get()};
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, failures_in_a_row ? kBackoffMs : 0);
    if (woke == WAIT_TIMEOUT)
        return std::nullopt;
    if (woke == WAIT_OBJECT_0 + 1)
        return OnCameraEvent(false);
    return GrabEnd::Stopped;
}

GrabLoop::Next GrabLoop::OnLockCompleted() {
    if (!port_.on_grab_thread())
        return GrabEnd::Stopped;
    const DWORD error = lock_.Result(gis_.device());
    if (error != 0) {
        LogLockFailure(error);
        return std::nullopt;
    }
    Deliver(lock_answer_.Data);
    return std::nullopt;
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
            return GrabEnd::Stopped;
        if (standard == Standard::Known && FormatChanged(status))
            return GrabEnd::FormatChanged;
    }
    return lock_pending ? DropPendingFrame() : std::nullopt;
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

// A port prepared while the input had no signal had no format to change: the signal's arrival
// gives it its first. The audio port's blocks do not depend on it; the video port's ring must fit
// the frames. The status becomes the prepared one, from which later changes count.
bool GrabLoop::FormatChanged(const ORVSDI_CameraStatus& status) {
    ORVSDI_CameraData prepared{};
    if (status.Flags == 0 || !port_.prepared_copy(prepared))
        return false;
    const ORVSDI_CameraStatus& was = prepared.CameraStatus;
    const bool same_size = status.Width == was.Width && status.Height == was.Height;
    if (!(was.Flags & CAMERA_FLAG_LOCKED) && (port_.number == 1 || same_size)) {
        port_.adopt_status(status);
        return false;
    }
    return !same_size || status.Flags != was.Flags;
}

// The frame locked across a lock change goes back unseen; a stop ends the wait.
GrabLoop::Next GrabLoop::DropPendingFrame() {
    const HANDLE waits[] = {stop_.get(), lock_.event()};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
        return GrabEnd::Stopped;
    if (lock_.Result(gis_.device()) == 0)
        Free(lock_answer_.Data.buff_index);
    return std::nullopt;
}

void GrabLoop::LogLockFailure(DWORD error) {
    log::record(THREAD_SITE, log::kError, error,
                u"VELMCTL_DMA_LOCK_BUFFER failed: ErrorCode=%d(0x%08X)", error, error);
}

} // namespace orvsdi

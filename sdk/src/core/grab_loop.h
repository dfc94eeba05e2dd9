// The loop of a port's grab thread: it locks the next completed frame, hands it to the client's
// callback and gives it back, and watches the camera event. It returns why it ended; the thread
// (grab_control.cpp) does what that asks.
#pragma once

#include "frame_ring.h"
#include "pending_request.h"
#include "port_record.h"

#include <memory>
#include <optional>

class ORVSDI_GIS;

namespace orvsdi {

// Why a grab loop ended.
enum class GrabEnd {
    Stopped,       // the port was stopped or started again
    Refused,       // the instance refuses lock requests: it closes, or its board is away
    FormatChanged, // the input's format changed: the grab ends with a status-32 callback
};

class GrabLoop {
public:
    GrabLoop(ORVSDI_GIS& gis, PortRecord& port, std::shared_ptr<FrameRing> ring);
    // Cancels a lock request still pending and waits until it completed.
    ~GrabLoop();
    GrabLoop(const GrabLoop&) = delete;
    GrabLoop& operator=(const GrabLoop&) = delete;

    // The lock request's event and the loop's own handles of the stop and camera events.
    bool Create();
    GrabEnd Run();

private:
    using Next = std::optional<GrabEnd>; // no value: the loop goes on
    enum class Standard { Known, Unknown, Stopped };

    orvsdi::StatusWord SendLock();
    Next AfterFailedSend(orvsdi::StatusWord sent, unsigned failures_in_a_row);
    Next OnLockCompleted();
    Next OnCameraEvent(bool lock_pending);
    Next DropPendingFrame();
    Standard WaitForKnownStandard(ORVSDI_CameraStatus& status);
    bool FormatChanged(const ORVSDI_CameraStatus& status);
    void Deliver(const DMA_BUFFER_DATA& data);
    void Free(ULONG index);
    void Callback(const ORVSDI_FrameInfo& info);
    void LogLockFailure(DWORD error);

    ORVSDI_GIS& gis_;
    PortRecord& port_;
    std::shared_ptr<FrameRing> ring_; // the ring of this grab, alive until the thread ends
    velm::win32::UniqueHandle stop_;
    velm::win32::UniqueHandle camera_;
    // The lock request: 5 header bytes and a 49-byte answer, alive while it is pending.
    VELMCTL_HEADER lock_header_{};
    VELM_ANSWER_BUFFER_DATA lock_answer_{};
    PendingRequest lock_;
};

} // namespace orvsdi

// The grab thread of a port: it prepares the port, starts the driver's DMA and then loops,
// locking the next completed frame, handing it to the client's callback and giving it back. It
// watches the camera event and ends the grab with a status-32 callback when the input's format
// changed.
#pragma once

#include "frame_ring.h"
#include "pending_request.h"
#include "port_record.h"

#include <memory>

class ORVSDI_GIS;

// The thread's entry point; the parameter is the port record. It holds a reference of the
// instance that it releases as it ends.
DWORD WINAPI noexp_ORVSDI_GrabThread(LPVOID param);

namespace orvsdi {

class GrabLoop {
public:
    GrabLoop(ORVSDI_GIS& gis, PortRecord& port, std::shared_ptr<FrameRing> ring);
    // Cancels a lock request still pending and waits until it completed.
    ~GrabLoop();
    GrabLoop(const GrabLoop&) = delete;
    GrabLoop& operator=(const GrabLoop&) = delete;

    // The lock request's event and the loop's own handles of the stop and camera events.
    bool Create();
    void Run();

private:
    enum class Next { Continue, Leave };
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

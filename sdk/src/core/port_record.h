// One port of a grabber instance: its frame ring, its grab thread and start parameters, the camera
// event the driver signals when the input's lock state changes, and the camera data of its last
// preparation.
#pragma once

#include "frame_ring.h"
#include "protocol.h"
#include "velm/win32/unique_handle.h"

#include <atomic>
#include <memory>
#include <mutex>

class ORVSDI_GIS;

namespace orvsdi {

struct PortRecord {
    PortRecord();
    ~PortRecord();
    PortRecord(const PortRecord&) = delete;
    PortRecord& operator=(const PortRecord&) = delete;

    // A grab thread runs, or was started and not stopped by the client.
    bool grabbing() const { return velm::win32::UniqueHandle::valid(thread.load()); }
    // The grab was stopped by a removal and restarts when the board returns.
    bool marked_for_restart() const { return thread.load() == INVALID_HANDLE_VALUE; }
    // The calling thread is the port's grab thread.
    bool on_grab_thread() const { return thread_id.load() == GetCurrentThreadId(); }

    std::shared_ptr<FrameRing> current_ring() {
        std::lock_guard guard(lock);
        return ring;
    }
    // A copy of the prepared camera data; false when the port is not prepared.
    bool prepared_copy(ORVSDI_CameraData& copy) {
        std::lock_guard guard(lock);
        if (prepared)
            copy = *prepared;
        return prepared != nullptr;
    }

    // Takes the input's status into the prepared camera data, as a preparation now would.
    void adopt_status(const ORVSDI_CameraStatus& status) {
        std::lock_guard guard(lock);
        if (prepared)
            prepared->CameraStatus = status;
    }

    // Moves the prepared camera data out, so that the next preparation starts afresh.
    bool take_prepared(ORVSDI_CameraData& copy) {
        std::lock_guard guard(lock);
        if (!prepared)
            return false;
        copy = *prepared;
        prepared.reset();
        return true;
    }

    // Guards the ring and the prepared camera data, which the grab thread, a snapping client and
    // the hot-plug thread reach.
    std::mutex lock;
    std::shared_ptr<FrameRing> ring; // a grab thread keeps its own reference while it runs
    std::unique_ptr<ORVSDI_CameraData> prepared;
    DWORD buffer_count = 10;

    velm::win32::UniqueHandle stop_event;    // auto reset
    velm::win32::UniqueHandle started_event; // auto reset
    velm::win32::UniqueHandle camera_event;  // auto reset
    // 0 never started or stopped by the client, INVALID_HANDLE_VALUE stopped by a removal.
    std::atomic<HANDLE> thread{nullptr};
    std::atomic<DWORD> thread_id{0};
    // The grab thread prepares a copy of the client's camera data: only the start writes the
    // client's record. start_data is start_copy, or NULL when the client gave no record.
    ORVSDI_CameraData start_copy{};
    ORVSDI_CameraData* start_data = nullptr;
    // The thread of the last start, which the next start lets end first.
    velm::win32::UniqueHandle last_thread;
    DWORD last_thread_id = 0;
    ORVSDI_GrabCallback callback = nullptr;
    void* user_data = nullptr;
    DWORD skip_flag = 0;
    ORVSDI_GIS* owner = nullptr;
    BYTE number = 0;
};

} // namespace orvsdi

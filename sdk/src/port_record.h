// One port of a grabber instance: its grab thread and start parameters, the camera event the
// driver signals when the input's lock state changes, and the camera data of its last
// preparation.
#pragma once

#include "protocol.h"
#include "unique_handle.h"

#include <memory>

class ORVSDI_GIS;

namespace orvsdi {

struct PortRecord {
    PortRecord();
    ~PortRecord();
    PortRecord(const PortRecord&) = delete;
    PortRecord& operator=(const PortRecord&) = delete;

    // A grab thread runs, or was started and not stopped by the client.
    bool grabbing() const { return thread != nullptr && thread != INVALID_HANDLE_VALUE; }
    // The grab was stopped by a removal and restarts when the board returns.
    bool marked_for_restart() const { return thread == INVALID_HANDLE_VALUE; }

    DWORD buffer_count = 10;
    UniqueHandle stop_event;    // auto reset
    UniqueHandle started_event; // auto reset
    // 0 never started or stopped by the client, INVALID_HANDLE_VALUE stopped by a removal.
    HANDLE thread = nullptr;
    DWORD thread_id = 0;
    ORVSDI_GrabCallback callback = nullptr;
    void* user_data = nullptr;
    DWORD skip_flag = 0;
    std::unique_ptr<ORVSDI_CameraData> prepared;
    UniqueHandle camera_event; // auto reset
    ORVSDI_GIS* owner = nullptr;
    BYTE number = 0;
};

} // namespace orvsdi

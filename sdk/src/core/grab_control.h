// Starting and stopping a port's grab thread, as the grab exports and the instance's close and
// hot-plug paths use it, and the thread itself: it prepares the port, starts the driver's DMA,
// runs the grab loop (grab_loop.h) and does the stopping the loop's end asks for.
#pragma once

#include "port_record.h"
#include "status.h"

class ORVSDI_GIS;

// The grab thread's entry point; the parameter is the port record. It holds a reference of the
// instance that it releases as it ends.
DWORD WINAPI noexp_ORVSDI_GrabThread(LPVOID param);

namespace orvsdi {

// Starts the port's grab thread, after the port's last grab thread ended, and waits until the
// new one grabs or ended. The camera data is used until the function returns; on success it
// holds the prepared values.
BYTE start_grab(ORVSDI_GIS& gis, PortRecord& port, DWORD skip_flag, ORVSDI_CameraData* data,
                ORVSDI_GrabCallback callback, void* user_data);

// The driver's stop request alone.
StatusWord send_stop(ORVSDI_GIS& gis, BYTE port);

// Sends the driver's stop request, signals the grab thread and waits for it (not when called
// on the grab thread itself) at most 1000 ms and closes its handle. The port's thread handle
// becomes `mark`: 0 stopped, INVALID_HANDLE_VALUE restart on arrival (only for a port that had
// a thread). Returns the stop request's status byte.
BYTE stop_grab(ORVSDI_GIS& gis, PortRecord& port, HANDLE mark = nullptr);

// Starts a port stopped by a removal again with its stored skip flag, callback and user data.
BYTE restart_grab(ORVSDI_GIS& gis, PortRecord& port, ORVSDI_CameraData& camera_data);

} // namespace orvsdi

// Starting and stopping a port's grab thread, as the grab exports, the grab thread itself and the
// instance's close and hot-plug paths use it.
#pragma once

#include "port_record.h"

class ORVSDI_GIS;

namespace orvsdi {

// Starts the port's grab thread and waits until it grabs or ended. The camera data is used
// until the function returns; on success it holds the prepared values.
BYTE start_grab(ORVSDI_GIS& gis, PortRecord& port, DWORD skip_flag, ORVSDI_CameraData* data,
                ORVSDI_GrabCallback callback, void* user_data);

// Sends the driver's stop request, signals the grab thread and waits for it (not when called
// on the grab thread itself) at most 1000 ms, closes its handle and sets it to 0. Returns the
// stop request's status byte.
BYTE stop_grab(ORVSDI_GIS& gis, PortRecord& port);

// Starts a port stopped by a removal again with its stored skip flag, callback and user data.
BYTE restart_grab(ORVSDI_GIS& gis, PortRecord& port, ORVSDI_CameraData& camera_data);

} // namespace orvsdi

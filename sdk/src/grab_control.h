// The grab engine as the instance's close and hot-plug paths use it.
#pragma once

#include "port_record.h"

class ORVSDI_GIS;

namespace orvsdi {

// Sends the driver's stop request, signals the grab thread and waits for it (not when called
// on the grab thread itself), closes its handle and sets it to 0. Returns the stop request's
// status byte.
BYTE stop_grab(ORVSDI_GIS& gis, PortRecord& port);

// Starts a port stopped by a removal again with its stored skip flag, callback and user data.
BYTE restart_grab(ORVSDI_GIS& gis, PortRecord& port, ORVSDI_CameraData& camera_data);

} // namespace orvsdi

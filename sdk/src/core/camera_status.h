// What the board's SDI input carries, read for the status export, for preparation and for the
// grab thread's check after a lock change. The board's status is read through port 0 whatever
// port is given.
#pragma once

#include "protocol.h"
#include "status.h"

class ORVSDI_GIS;

namespace orvsdi {

// The reported rate from the measured camera rate: rounded to a multiple of 5 from 24 up (0
// below), 25 read as 24 when the receiver flags a 24 Hz input, doubled for interlaced input.
BYTE camera_rate(DWORD measured, bool rate_24, bool interlaced);

// Fills the status; writes nothing when the receiver's status cannot be read. The result is
// that of the frame-size request.
StatusWord read_camera_status(ORVSDI_GIS& gis, BYTE port, ORVSDI_CameraStatus& status);

StatusWord read_camera_connected(ORVSDI_GIS& gis, BYTE port, BYTE& connected);

// A receiver register; `value` is left unchanged when the read fails.
StatusWord read_receiver_register(ORVSDI_GIS& gis, BYTE port, WORD reg, WORD& value);

// The port's grab statistics; nothing is written when the request fails.
StatusWord read_grab_stat(ORVSDI_GIS& gis, BYTE port, ORVSDI_GrabStat& stat);

} // namespace orvsdi

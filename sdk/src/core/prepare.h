// Preparing a port: a fresh camera status in the client's camera data, the format sent to the
// driver, and the frame ring (re)built for the frame size the driver answers. An unchanged
// format on a registered ring sends nothing.
#pragma once

#include "port_record.h"
#include "status.h"

class ORVSDI_GIS;

namespace orvsdi {

StatusWord prepare_port(ORVSDI_GIS& gis, PortRecord& port, ORVSDI_CameraData& data);

// The same for a camera data pointer: 1 after the record "pCameraData is NULL".
BYTE prepare_camera_data(ORVSDI_GIS& gis, BYTE port, ORVSDI_CameraData* data);

} // namespace orvsdi

// The internal entry point that the grab thread, the snap and the acquisition interfaces use.
BYTE noexp_ORVSDI_Prepare(ORVSDI_HGRABBER hGrabber, BYTE port, ORVSDI_CameraData* pCameraData);

// The argument checks every export shares; each failed check is logged at the caller's site.
#pragma once

#include "ORVSDI_GIS.h"
#include "log_site.h"

// The site of the grabbing, status, converter and lookup-table functions.
#define GRAB_SITE(function)                                                                        \
    ORVSDI_LOG_SITE(::orvsdi::log::kGroupGrabbing, function, ::orvsdi::log::kUnitGrab)

namespace orvsdi {

// The instance behind a handle; NULL after the record "hGrabber is NULL".
ORVSDI_GIS* grabber_of(ORVSDI_HGRABBER handle, const log::Site& site);

// False after the record "Invalid port %d" for a port above 1.
bool port_valid(BYTE port, const log::Site& site);

// The instance behind a handle when the port is 0 or 1; NULL after the failed check's record.
ORVSDI_GIS* grabber_on_port(ORVSDI_HGRABBER handle, BYTE port, const log::Site& site);
// The same, and the pointer given.
ORVSDI_GIS* grabber_on_port(ORVSDI_HGRABBER handle, BYTE port, const void* pointer,
                            const WCHAR* name, const log::Site& site);

// False after the record "Port function not supported on port %d" for port 1.
bool port_supported(BYTE port, const log::Site& site);

// The instance holds DMA access on the port.
bool has_dma_access(const ORVSDI_GIS& gis, BYTE port);

// False after the record "<name> is NULL" for a NULL pointer.
bool pointer_given(const void* pointer, const WCHAR* name, const log::Site& site);

} // namespace orvsdi

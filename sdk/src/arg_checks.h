// The argument checks every export shares; each failed check is logged at the caller's site.
#pragma once

#include "ORVSDI_GIS.h"
#include "log_site.h"

namespace orvsdi {

// The instance behind a handle; NULL after the record "hGrabber is NULL".
ORVSDI_GIS* grabber_of(ORVSDI_HGRABBER handle, const log::Site& site);

// False after the record "Invalid port %d" for a port above 1.
bool port_valid(BYTE port, const log::Site& site);

// False after the record "<name> is NULL" for a NULL pointer.
bool pointer_given(const void* pointer, const WCHAR* name, const log::Site& site);

} // namespace orvsdi

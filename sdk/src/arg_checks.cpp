#include "arg_checks.h"

namespace orvsdi {

ORVSDI_GIS* grabber_of(ORVSDI_HGRABBER handle, const log::Site& site) {
    return pointer_given(handle, u"hGrabber", site) ? static_cast<ORVSDI_GIS*>(handle) : nullptr;
}

bool port_valid(BYTE port, const log::Site& site) {
    if (port <= 1)
        return true;
    log::record(site, log::kError, ORVSDI_STATUS_INVALID_PARAMETER, u"Invalid port %d",
                static_cast<int>(port));
    return false;
}

bool pointer_given(const void* pointer, const WCHAR* name, const log::Site& site) {
    if (pointer)
        return true;
    log::record(site, log::kError, ORVSDI_STATUS_INVALID_PARAMETER, u"%s is NULL", name);
    return false;
}

} // namespace orvsdi

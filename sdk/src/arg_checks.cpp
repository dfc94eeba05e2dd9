/*
 * Turns the raw arguments of the C exports into an instance pointer or a yes or no, logging a
 * failed handle, port or pointer check at the caller's site. The grabber_on_port overloads chain
 * these checks in the order handle, port, pointer and stop at the first failure, so one bad call
 * leaves one record.
 */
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

ORVSDI_GIS* grabber_on_port(ORVSDI_HGRABBER handle, BYTE port, const log::Site& site) {
    ORVSDI_GIS* gis = grabber_of(handle, site);
    return gis && port_valid(port, site) ? gis : nullptr;
}

ORVSDI_GIS* grabber_on_port(ORVSDI_HGRABBER handle, BYTE port, const void* pointer,
                            const WCHAR* name, const log::Site& site) {
    ORVSDI_GIS* gis = grabber_on_port(handle, port, site);
    return gis && pointer_given(pointer, name, site) ? gis : nullptr;
}

bool port_supported(BYTE port, const log::Site& site) {
    if (port == 0)
        return true;
    log::record(site, log::kError, ORVSDI_STATUS_NOT_SUPPORTED,
                u"Port function not supported on port %d", static_cast<int>(port));
    return false;
}

// Logs nothing. Any port other than 0 selects the DMA1 bit, so validate the port first.
bool has_dma_access(const ORVSDI_GIS& gis, BYTE port) {
    const DWORD bit = port ? VELM_ACCESS_DMA1 : VELM_ACCESS_DMA0;
    return (gis.access_mask() & bit) != 0;
}

bool pointer_given(const void* pointer, const WCHAR* name, const log::Site& site) {
    if (pointer)
        return true;
    log::record(site, log::kError, ORVSDI_STATUS_INVALID_PARAMETER, u"%s is NULL", name);
    return false;
}

} // namespace orvsdi

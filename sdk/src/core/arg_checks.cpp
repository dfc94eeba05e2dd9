/*
 * Looks up grabber handles and checks ports and pointers for the exported functions, writing one
 * log record for the first check that fails. Handle lookups go through live_object, which tests
 * for NULL before asking the registry. The grabber_on_port overloads chain the checks in the order
 * handle, port, pointer, so the later ones are skipped after a failure. A returned reference keeps
 * the instance alive while the caller works with it.
 */
#include "arg_checks.h"

namespace orvsdi {

LiveHandles<ORVSDI_GIS>& live_grabbers() {
    // Built on the first call and shared by every later one, so lookups and removals work on the
    // same registry.
    static LiveHandles<ORVSDI_GIS> live;
    return live;
}

void record_not_live(const void* handle, const WCHAR* name, const log::Site& site) {
    log::record(site, log::kError, ORVSDI_STATUS_INVALID_PARAMETER, u"Invalid %s %p", name, handle);
}

GrabberRef grabber_of(ORVSDI_HGRABBER handle, const log::Site& site) {
    return live_object(handle, u"hGrabber", site,
                       [](const void* h) { return live_grabbers().Find(h); });
}

GrabberRef take_grabber(ORVSDI_HGRABBER handle, const log::Site& site) {
    return live_object(handle, u"hGrabber", site,
                       [](const void* h) { return live_grabbers().Remove(h); });
}

bool port_valid(BYTE port, const log::Site& site) {
    if (port <= 1)
        return true;
    log::record(site, log::kError, ORVSDI_STATUS_INVALID_PARAMETER, u"Invalid port %d",
                static_cast<int>(port));
    return false;
}

GrabberRef grabber_on_port(ORVSDI_HGRABBER handle, BYTE port, const log::Site& site) {
    const GrabberRef gis = grabber_of(handle, site);
    return gis && port_valid(port, site) ? gis : nullptr;
}

GrabberRef grabber_on_port(ORVSDI_HGRABBER handle, BYTE port, const void* pointer,
                           const WCHAR* name, const log::Site& site) {
    const GrabberRef gis = grabber_on_port(handle, port, site);
    return gis && pointer_given(pointer, name, site) ? gis : nullptr;
}

bool port_supported(BYTE port, const log::Site& site) {
    if (port == 0)
        return true;
    log::record(site, log::kError, ORVSDI_STATUS_NOT_SUPPORTED,
                u"Port function not supported on port %d", static_cast<int>(port));
    return false;
}

bool has_dma_access(const ORVSDI_GIS& gis, BYTE port) {
    // Any nonzero port selects the DMA1 bit, so the port's range has to be checked beforehand.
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

// The argument checks every export shares; each failed check is logged at the caller's site.
#pragma once

#include "orvsdi_gis.h"
#include "live_handles.h"
#include "identity/log_site.h"

#include <memory>

// The site of the grabbing, status, converter and lookup-table functions.
#define GRAB_SITE(function)                                                                        \
    ORVSDI_LOG_SITE(::orvsdi::log::kGroupGrabbing, function, ::orvsdi::log::kUnitGrab)

namespace orvsdi {

// A live grabber instance, held for the length of a call.
using GrabberRef = std::shared_ptr<ORVSDI_GIS>;

// The instances behind the grabber handles given out and not yet passed to ORVSDI_Done.
LiveHandles<ORVSDI_GIS>& live_grabbers();

// The live instance behind a handle, or NULL after the failed check's record.
GrabberRef grabber_of(ORVSDI_HGRABBER handle, const log::Site& site);
// The same, ending the handle: the instance goes with its last reference.
GrabberRef take_grabber(ORVSDI_HGRABBER handle, const log::Site& site);

// False after the record "Invalid port %d" for a port above 1.
bool port_valid(BYTE port, const log::Site& site);

// The instance behind a handle when the port is 0 or 1; NULL after the failed check's record.
GrabberRef grabber_on_port(ORVSDI_HGRABBER handle, BYTE port, const log::Site& site);
// The same, and the pointer given.
GrabberRef grabber_on_port(ORVSDI_HGRABBER handle, BYTE port, const void* pointer,
                           const WCHAR* name, const log::Site& site);

// False after the record "Port function not supported on port %d" for port 1.
bool port_supported(BYTE port, const log::Site& site);

// The instance holds DMA access on the port.
bool has_dma_access(const ORVSDI_GIS& gis, BYTE port);

// False after the record "<name> is NULL" for a NULL pointer.
bool pointer_given(const void* pointer, const WCHAR* name, const log::Site& site);

// The record "Invalid <name> %p" of a handle that names no live object.
void record_not_live(const void* handle, const WCHAR* name, const log::Site& site);

// The object a lookup (a registry's Find or Remove) gives for a handle; NULL after the record
// "<name> is NULL", or the record of a handle that names no live object.
template <class Lookup>
auto live_object(const void* handle, const WCHAR* name, const log::Site& site, Lookup lookup)
    -> decltype(lookup(handle)) {
    if (!pointer_given(handle, name, site))
        return nullptr;
    auto object = lookup(handle);
    if (!object)
        record_not_live(handle, name, site);
    return object;
}

} // namespace orvsdi

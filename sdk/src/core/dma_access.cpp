// Counted DMA access per port, and the frames a port's ring holds.
#include "arg_checks.h"

using namespace orvsdi;

namespace {

DWORD access_bit(BYTE port) {
    return port ? VELM_ACCESS_DMA1 : VELM_ACCESS_DMA0;
}

} // namespace

// The count goes up before the access check, so a further call on a port that already has access
// just adds a holder and sends the driver nothing. Without access, the port's bit joins the mask
// and goes to the driver; if that fails, both bit and count are put back.
BYTE ORVSDI_GetDMAAccess(ORVSDI_HGRABBER hGrabber, BYTE port) {
    const log::Site site = GRAB_SITE("ORVSDI_GetDMAAccess");
    const GrabberRef gis = grabber_on_port(hGrabber, port, site);
    if (!gis)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    ++gis->dma_count(port);
    if (has_dma_access(*gis, port)) {
        log::record(site, log::kTrace, log::kCodeDmaTaken, u"Channel %d already opened",
                    static_cast<int>(port));
        return ORVSDI_STATUS_OK;
    }
    gis->set_access_mask(gis->access_mask() | access_bit(port));
    const BYTE status = status_byte(gis->SendAccessMask(port));
    if (status != ORVSDI_STATUS_OK) {
        gis->set_access_mask(gis->access_mask() & ~access_bit(port));
        --gis->dma_count(port);
    }
    return status;
}

BYTE ORVSDI_ReleaseDMAAccess(ORVSDI_HGRABBER hGrabber, BYTE port) {
    const log::Site site = GRAB_SITE("ORVSDI_ReleaseDMAAccess");
    const GrabberRef gis = grabber_on_port(hGrabber, port, site);
    if (!gis)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    // Tested before the decrement, so an unmatched release returns OK without lowering the count.
    if (!has_dma_access(*gis, port)) {
        log::record(site, log::kTrace, log::kCodeDmaNotHeld, u"Channel %d has not been open",
                    static_cast<int>(port));
        return ORVSDI_STATUS_OK;
    }
    // With a count of 2, the first release leaves 1 and returns with DMA still on; the second
    // reaches 0, clears the port's bit and sends the mask.
    if (--gis->dma_count(port) != 0)
        return ORVSDI_STATUS_OK;
    gis->set_access_mask(gis->access_mask() & ~access_bit(port));
    return status_byte(gis->SendAccessMask(port));
}

BYTE ORVSDI_SetBufferCount(ORVSDI_HGRABBER hGrabber, BYTE port, DWORD count) {
    const GrabberRef gis = grabber_on_port(hGrabber, port, GRAB_SITE("ORVSDI_SetBufferCount"));
    if (!gis)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    if (!has_dma_access(*gis, port))
        return ORVSDI_STATUS_NO_ACCESS;
    // The smallest count accepted is 3. It is just stored here; this call builds no ring.
    if (count <= 2)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    gis->port(port).buffer_count = count;
    return ORVSDI_STATUS_OK;
}

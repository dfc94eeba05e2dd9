// The instance as a listener of its board's removal and return.
#include "orvsdi_gis.h"

#include "grab_control.h"
#include "identity/log_site.h"

using namespace orvsdi;

namespace {

#define ARRIVED_SITE ORVSDI_LOG_SITE(log::kGroupInit, "ORVSDI_GIS::DeviceArrived", log::kUnitInit)
#define REMOVED_SITE ORVSDI_LOG_SITE(log::kGroupInit, "ORVSDI_GIS::DeviceRemoved", log::kUnitInit)

void notice(const log::Site& site, const WCHAR* text) {
    log::record(site, log::kNotice, 0, u"%s", text);
}

} // namespace

// Ignores case, so a path that differs just in letter case still matches.
bool ORVSDI_GIS::SamePath(const DEV_BROADCAST_DEVICEINTERFACE_W* broadcast) const {
    return lstrcmpiW(broadcast->dbcc_name, path_.data()) == 0;
}

void ORVSDI_GIS::DeviceRemoved(const DEV_BROADCAST_DEVICEINTERFACE_W* broadcast) {
    notice(REMOVED_SITE, u"DeviceRemoved Enter");
    if (!SamePath(broadcast)) {
        notice(REMOVED_SITE, u"Foreign device.");
        notice(REMOVED_SITE, u"OnCardStopped Leave");
        return;
    }
    // The order matters: the gate stops first, calls inside get up to kCloseWaitMs to leave, the
    // grabs end, and the device is closed last.
    gate_.stop();
    gate_.wait_empty(kCloseWaitMs);
    // This mark, unlike null, is what lets DeviceArrived start the ports again.
    StopGrabs(INVALID_HANDLE_VALUE);
    CloseDevice();
    notice(REMOVED_SITE, u"DeviceRemoved Leave");
}

void ORVSDI_GIS::DeviceArrived(const DEV_BROADCAST_DEVICEINTERFACE_W* broadcast) {
    notice(ARRIVED_SITE, u"DeviceArrived Enter");
    if (is_open()) {
        notice(ARRIVED_SITE, u"hDevice != INVALID_HANDLE_VALUE");
        notice(ARRIVED_SITE, u"OnCardStarted Leave");
        return;
    }
    if (SamePath(broadcast))
        OpenCard();
    // Covers both another device's arrival and a failed OpenCard.
    if (!is_open()) {
        notice(ARRIVED_SITE, u"hDevice == INVALID_HANDLE_VALUE");
        notice(ARRIVED_SITE, u"OnCardStarted Leave");
        return;
    }
    // The mask outlives the removal and is sent again before any grab restarts.
    SendAccessMask(0);
    RestartMarkedPorts();
    notice(ARRIVED_SITE, u"DeviceArrived Leave");
}

void ORVSDI_GIS::RestartMarkedPorts() {
    static constexpr DWORD kPortBits[2] = {VELM_ACCESS_DMA0, VELM_ACCESS_DMA1};
    for (PortRecord& port : ports_) {
        ORVSDI_CameraData copy{};
        // The prepared data is taken last, once the port is known to have DMA access and a restart
        // mark.
        if (!(access_mask() & kPortBits[port.number]) || !port.marked_for_restart() ||
            !port.take_prepared(copy))
            continue;
        // Waits until the new thread grabs or has ended, so ports restart one after the other; a
        // failure does not keep the next port from its turn.
        restart_grab(*this, port, copy);
    }
}

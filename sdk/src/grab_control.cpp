#include "grab_control.h"

#include "ORVSDI_GIS.h"

namespace orvsdi {

BYTE stop_grab(ORVSDI_GIS& gis, PortRecord& port) {
    VELMCTL_HEADER request{};
    VELM_ANSWER answer{};
    const StatusWord status = gis.IOCtl(VELMCTL_DMA_STOP_GRABBING, port.number, &request,
                                        sizeof(request), &answer, sizeof(answer));
    if (port.grabbing()) {
        SetEvent(port.stop_event.get());
        if (GetCurrentThreadId() != port.thread_id)
            WaitForSingleObject(port.thread, 1000);
        CloseHandle(port.thread);
    }
    port.thread = nullptr;
    return status_byte(status);
}

BYTE restart_grab(ORVSDI_GIS&, PortRecord&, ORVSDI_CameraData&) {
    // Grabs are started by the grab engine, which this build does not carry yet.
    return ORVSDI_STATUS_NOT_SUPPORTED;
}

} // namespace orvsdi

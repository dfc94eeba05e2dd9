// Start and stop capture: DMA access and the grab of port 0, held exactly while the toolbox's
// device acquires.
#include "adaptor.h"

// Nothing is taken when the answer is false.
bool VelmoraAdaptor::startCapture() {
    if (getAdaptorManager()->isAcquisitionRunning() || !m_hGrabber)
        return false;
    m_CameraData.PixelFormat = m_output.load().pixel_code;
    if (ORVSDI_GetDMAAccess(m_hGrabber, m_nPort) != ORVSDI_STATUS_OK)
        return false;
    if (ORVSDI_StartGrab(m_hGrabber, m_nPort, 0, &m_CameraData, frame_callback, this) !=
        ORVSDI_STATUS_OK) {
        ORVSDI_ReleaseDMAAccess(m_hGrabber, m_nPort);
        return false;
    }
    return true;
}

bool VelmoraAdaptor::stopCapture() {
    if (getAdaptorManager()->isDeviceAcquiring()) {
        ORVSDI_StopGrab(m_hGrabber, m_nPort);
        ORVSDI_ReleaseDMAAccess(m_hGrabber, m_nPort);
    }
    return true;
}

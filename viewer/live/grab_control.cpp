// Starting and stopping the grab: after a restart, with the grab button, and on an input switch.
#include "frame/main_frame.h"
#include "resource.h"

void CMainFrame::StopPorts() {
    ORVSDI_StopGrab(m_hGrabber, VideoPort());
    ORVSDI_StopGrab(m_hGrabber, AudioPort());
}

// Audio first when the signal carries it (its result does not matter), then video.
BYTE CMainFrame::StartPorts() {
    // The flag comes from the holder's last status, so that status has to be current before the
    // ports start.
    if (m_Holder.m_CameraData.CameraStatus.Flags & CAMERA_FLAG_AUDIO_PRESENT)
        ORVSDI_StartGrab(m_hGrabber, AudioPort(), 0, &m_Holder.m_CameraData, GrabCallback,
                         &m_AudioContext);
    return ORVSDI_StartGrab(m_hGrabber, VideoPort(), 0, &m_Holder.m_CameraData, GrabCallback,
                            &m_VideoContext);
}

// The ports stop before the image is reset, and the mutex keeps a decode that is already queued
// from using the buffers meanwhile.
void CMainFrame::RestartGrab() {
    StopPorts();
    WaitForSingleObject(m_mtxDisplay, INFINITE);
    ResetImage();
    ReleaseMutex(m_mtxDisplay);
    // A nonzero sample format opens the output with 16 bits, and zero with 24.
    m_WaveOut.Open(2, 48000, m_Holder.m_CameraData.AudioSampleFormat ? 16 : 24);
    if (m_CameraParamsDlg.IsGrabbing())
        StartPorts();
}

// Acts on the button state already set and does not flip it, so callers set the button first. A
// failed video start clears the button again.
void CMainFrame::ToggleGrab() {
    if (m_CameraParamsDlg.IsGrabbing()) {
        if (StartPorts() != ORVSDI_STATUS_OK)
            m_CameraParamsDlg.SetGrabbing(FALSE);
        return;
    }
    StopPorts();
    ToggleCapture();
}

void CMainFrame::OnChannel(UINT nID) {
    const UINT n = nID - ID_CHANNEL_1;
    if (n == m_nChannel && m_hGrabber)
        return;
    if (!m_hGrabber)
        m_hGrabber = ORVSDI_Init();
    // Inputs map to even DMA ports: n = 0 asks for port 0 and n = 1 for port 2. Access is gained
    // before anything is stopped, so a refusal leaves the current input running.
    if (ORVSDI_GetDMAAccess(m_hGrabber, BYTE(2 * n)) != ORVSDI_STATUS_OK) {
        if (n == 1)
            AfxMessageBox(u"Input 2 is not available on this board.");
        return;
    }
    const BOOL bGrabbing = m_CameraParamsDlg.IsGrabbing();
    if (bGrabbing) {
        m_CameraParamsDlg.SetGrabbing(FALSE);
        ToggleGrab();
    }
    // The old ports are released while m_nChannel still holds the old input.
    if (n != m_nChannel) {
        ORVSDI_ReleaseDMAAccess(m_hGrabber, VideoPort());
        ORVSDI_ReleaseDMAAccess(m_hGrabber, AudioPort());
    }
    m_CaptureSettingsDlg.SaveSettings();
    m_nChannel = n;
    ORVSDI_GetDMAAccess(m_hGrabber, AudioPort());
    m_CameraParamsDlg.SetGrabbing(bGrabbing);
    UpdatePanels();
    FitFrameToImage();
    m_Holder.m_CameraData = m_CameraParamsDlg.GetCameraData();
    RestartGrab();
    ToggleGrab();
}

// The panels' state pushed from the frame holder, and the main window's handlers of the panel
// notifications.
#include "frame/main_frame.h"

void CMainFrame::UpdatePanels() {
    m_CameraParamsDlg.SetCameraData(m_Holder.m_CameraData);
    m_CameraParamsDlg.SetVolume(DeviceVolume());

    PushConverterValues();
    PushRgbValues();

    m_RGBLutDlg.SetLUT(&m_Holder.m_Lut);
    m_RGBLutDlg.SetLUTEnabled(m_Holder.m_bLutEnabled);
}

// A decode work item reads the camera data under the display lock.
void CMainFrame::OnCameraApply() {
    WaitForSingleObject(m_mtxDisplay, INFINITE);
    m_Holder.m_CameraData = m_CameraParamsDlg.GetCameraData();
    ReleaseMutex(m_mtxDisplay);
    RestartGrab();
}

void CMainFrame::OnCameraAudio() {
    if (HWAVEOUT hDevice = m_WaveOut.m_hWaveOut)
        waveOutSetVolume(hDevice, DWORD(m_CameraParamsDlg.GetVolume()) * 0x10001);
}

// The lookup-table panel's visibility notification has no handler of its own.
void CMainFrame::OnLutVisibility() {}

// The panels' state pushed from the frame holder, and the main window's handlers of the panel
// notifications.
#include "frame/main_frame.h"

void CMainFrame::UpdatePanels() {
    m_CameraParamsDlg.SetCameraData(m_Holder.m_CameraData);
    m_CameraParamsDlg.SetVolume(DeviceVolume());

    const ORVSDI_CSC& csc = m_Holder.m_Csc;
    m_ColorSpaceDlg.SetYOff(csc.YOff);
    m_ColorSpaceDlg.SetCrOff(csc.CrOff);
    m_ColorSpaceDlg.SetCbOff(csc.CbOff);
    m_ColorSpaceDlg.SetY1(csc.Y1);
    m_ColorSpaceDlg.SetR1(csc.R1);
    m_ColorSpaceDlg.SetG1(csc.G1);
    m_ColorSpaceDlg.SetG2(csc.G2);
    m_ColorSpaceDlg.SetB1(csc.B1);
    m_ColorSpaceDlg.SetRMin(csc.RMin);
    m_ColorSpaceDlg.SetRMax(csc.RMax);
    m_ColorSpaceDlg.SetGMin(csc.GMin);
    m_ColorSpaceDlg.SetGMax(csc.GMax);
    m_ColorSpaceDlg.SetBMin(csc.BMin);
    m_ColorSpaceDlg.SetBMax(csc.BMax);

    m_RGBControlDlg.SetRedOffset(csc.RedOffset);
    m_RGBControlDlg.SetGreenOffset(csc.GreenOffset);
    m_RGBControlDlg.SetBlueOffset(csc.BlueOffset);
    m_RGBControlDlg.SetRedGain(csc.RedGain);
    m_RGBControlDlg.SetGreenGain(csc.GreenGain);
    m_RGBControlDlg.SetBlueGain(csc.BlueGain);

    m_RGBLutDlg.SetLUT(&m_Holder.m_Lut);
    m_RGBLutDlg.SetLUTEnabled(m_Holder.m_bLutEnabled);
}

void CMainFrame::OnCameraApply() {
    m_Holder.m_CameraData = m_CameraParamsDlg.GetCameraData();
    RestartGrab();
}

void CMainFrame::OnCameraAudio() {
    if (HWAVEOUT hDevice = m_WaveOut.m_hWaveOut)
        waveOutSetVolume(hDevice, DWORD(m_CameraParamsDlg.GetVolume()) * 0x10001);
}

// The converter, RGB, lookup-table and tester handlers come with those panels' contents.
void CMainFrame::OnCscApply() {}
void CMainFrame::OnCscRefresh() {}
void CMainFrame::OnCscDefaults() {}
void CMainFrame::OnRgbApply() {}
void CMainFrame::OnRgbAnalyze() {}
void CMainFrame::OnRgbRefresh() {}
void CMainFrame::OnLutTransfer() {}
void CMainFrame::OnLutLoad() {}
void CMainFrame::OnLutSave() {}
void CMainFrame::OnLutVisibility() {}
void CMainFrame::OnLutEnable() {}
void CMainFrame::OnTesterVisibility() {}

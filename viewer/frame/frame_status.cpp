// The main window's timers: the camera status poll, the DMA pane and the grab statistics; the
// window size that fits the picture; the pixel read-out panes.
#include "frame/main_frame.h"
#include "resource.h"

#include <cmath>
#include <cstring>

namespace {

// Two statuses that agree on these seven fields count as the same, and the poll then leaves the
// panel, the pane and the window size alone.
bool SameStatus(const ORVSDI_CameraStatus& a, const ORVSDI_CameraStatus& b) {
    return a.Standard == b.Standard && a.Mode == b.Mode && a.Rate == b.Rate && a.Width == b.Width &&
           a.Height == b.Height && a.SMPTE == b.SMPTE && a.Flags == b.Flags;
}

// The value is passed as an int to match %d, so a format given here must hold exactly one %d.
CString FormatNumber(LPCTSTR format, DWORD value) {
    CString text;
    text.Format(format, int(value));
    return text;
}

} // namespace

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
    switch (nIDEvent) {
    case IDT_CAMERA_STATUS:
        PollCameraStatus();
        break;
    // The flag is cleared on each tick, so the pane tells whether it was set again since the tick
    // before.
    case IDT_DMA_PANE: {
        CString text;
        text.LoadString(m_bFrameSeen ? IDS_DMA_ACTIVE : ID_INDICATOR_DMA);
        SetPaneText(ID_INDICATOR_DMA, text);
        m_bFrameSeen = false;
        break;
    }
    case IDT_GRAB_STAT:
        ShowGrabStat();
        break;
    default:
        CFrameWnd::OnTimer(nIDEvent);
    }
}

void CMainFrame::PollCameraStatus() {
    // The board and the panel are read before the display lock is taken: a frame that arrives
    // while the lock is held is not shown.
    BYTE connected = 0;
    ORVSDI_IsCameraConnected(m_hGrabber, VideoPort(), &connected);
    const ORVSDI_CameraStatus shown = m_CameraParamsDlg.GetCameraStatus();
    // Zeroed first, so a call that fills in nothing reads as a status without flags. m_BoardStatus
    // starts as zeros too, and such a first status therefore counts as unchanged.
    ORVSDI_CameraStatus status{};
    ORVSDI_GetCameraStatus(m_hGrabber, VideoPort(), &status);
    // FitFrameToImage below waits for this same mutex. A Win32 mutex lets its owning thread in
    // again, provided each wait is matched by one release.
    WaitForSingleObject(m_mtxDisplay, INFINITE);
    m_Holder.m_CameraData.CameraStatus = shown;
    if (!SameStatus(status, m_BoardStatus)) {
        m_BoardStatus = status;
        m_Holder.m_CameraData.CameraStatus = status;
        m_CameraParamsDlg.SetCameraStatus(status);
        CString text;
        text.LoadString(status.Flags ? IDS_CAMERA_ONLINE : ID_INDICATOR_CAMERA);
        SetPaneText(ID_INDICATOR_CAMERA, text);
        // Runs after the holder has the new status, because the window size is worked out from the
        // holder's width and height.
        FitFrameToImage();
    }
    ReleaseMutex(m_mtxDisplay);
}

namespace {

// The statistics panel's setters of one port's counters, in the record's order.
using StatSetter = void (CStatisticsDlg::*)(UINT);
constexpr StatSetter kVideoSetters[] = {
    &CStatisticsDlg::SetVideoCameraRate, &CStatisticsDlg::SetVideoGrabbingRate,
    &CStatisticsDlg::SetVideoGrabbingCount, &CStatisticsDlg::SetVideoDropCount,
    &CStatisticsDlg::SetVideoOverrunCount};
constexpr StatSetter kAudioSetters[] = {
    &CStatisticsDlg::SetAudioCameraRate, &CStatisticsDlg::SetAudioGrabbingRate,
    &CStatisticsDlg::SetAudioGrabbingCount, &CStatisticsDlg::SetAudioDropCount,
    &CStatisticsDlg::SetAudioOverrunCount};

// Reads one port's counters and hands them to the panel by position: values[i] goes to setters[i],
// so both lists must keep the same order. The array reference accepts only tables of exactly five
// setters. The record is returned so that the caller can fill the status panes without a second
// query.
ORVSDI_GrabStat ShowPortStat(ORVSDI_HGRABBER hGrabber, BYTE port, CStatisticsDlg& panel,
                             const StatSetter (&setters)[5]) {
    ORVSDI_GrabStat stat{};
    ORVSDI_GetGrabStat(hGrabber, port, &stat);
    const DWORD values[] = {stat.CameraRate, stat.GrabbingRate, stat.GrabbingCount, stat.DropCount,
                            stat.OverrunCount};
    for (size_t i = 0; i < 5; ++i)
        (panel.*setters[i])(values[i]);
    return stat;
}

} // namespace

void CMainFrame::ShowGrabStat() {
    const ORVSDI_GrabStat video =
        ShowPortStat(m_hGrabber, VideoPort(), m_StatisticsDlg, kVideoSetters);
    SetPaneText(ID_INDICATOR_CAMERA_RATE, FormatNumber(u"Camera Rate:%d", video.CameraRate));
    SetPaneText(ID_INDICATOR_GRAB_RATE, FormatNumber(u"Grabbing Rate:%d", video.GrabbingRate));
    SetPaneText(ID_INDICATOR_GRAB_COUNT, FormatNumber(u"Grabbing Count:%d", video.GrabbingCount));
    // Without the audio flag the audio port is not queried, and the panel's audio counters are
    // left as they were.
    if (m_Holder.m_CameraData.CameraStatus.Flags & CAMERA_FLAG_AUDIO_PRESENT)
        ShowPortStat(m_hGrabber, AudioPort(), m_StatisticsDlg, kAudioSetters);
}

// Works outwards from the zoomed picture: the view's edges are added, then the heights of the
// bars, then the frame's borders, caption and menu. The result is cut to the work area of the
// nearest monitor, and the picture is reset at the end.
void CMainFrame::FitFrameToImage() {
    RecalcLayout();
    ORVSDI_CameraStatus& status = m_Holder.m_CameraData.CameraStatus;
    // The fallback is written through the reference into the holder itself, so later readers of
    // the holder's camera status see 1280 x 720 at 30 as well.
    if (status.Standard == 255 || status.Standard == 254 || !status.Flags) {
        status.Width = 1280;
        status.Height = 720;
        status.Rate = 30;
    }
    const double zoom = m_wndView.GetZoom();
    CRect bar;
    int bars = 0;
    if (m_wndStatusBar.m_hWnd) {
        m_wndStatusBar.GetWindowRect(&bar);
        bars += bar.Height();
    }
    if (m_wndToolBar.m_hWnd) {
        m_wndToolBar.GetWindowRect(&bar);
        bars += bar.Height();
    }
    // The view's edge lies inside the frame's client area: without it the picture would not fit.
    CRect view(0, 0, int(std::ceil(status.Width * zoom)), int(std::ceil(status.Height * zoom)));
    // Scroll bars are left out of the view's style here; room for them is added below only when a
    // side has to be cut.
    AdjustWindowRectEx(&view, DWORD(m_wndView.GetStyle()) & ~(WS_HSCROLL | WS_VSCROLL), FALSE,
                       DWORD(m_wndView.GetExStyle()));
    CRect rect(0, 0, view.Width(), view.Height() + bars);
    AdjustWindowRectEx(&rect, DWORD(GetStyle()), TRUE, DWORD(GetExStyle()));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const CRect work(monitor.rcWork);
    int width = rect.Width();
    int height = rect.Height();
    // Width goes first because cutting it adds a horizontal scroll bar to the height, which the
    // next test must see. On a 1920 x 1040 area, a frame of 1936 x 1150 gets width 1920 and a
    // larger height, then height 1040; the vertical bar's extra width is capped at 1920 again.
    if (width > work.Width()) {
        width = work.Width();
        height += GetSystemMetrics(SM_CYHSCROLL);
    }
    if (height > work.Height()) {
        height = work.Height();
        width = std::min(width + GetSystemMetrics(SM_CXVSCROLL), int(work.Width()));
    }
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    WaitForSingleObject(m_mtxDisplay, INFINITE);
    ResetImage();
    ReleaseMutex(m_mtxDisplay);
}

// Under the display mutex: no raw copy, and the view's "no image" update frees the picture.
void CMainFrame::ResetImage() {
    m_Holder.SetRawBuffer(nullptr);
    m_wndView.OnUpdate(nullptr, 0, nullptr);
}

// The value packs three 16-bit components, lowest first: 0x000300020001 gives a = 1, b = 2, c = 3.
// Bits above the 48th are ignored, so a packed value that leaves them clear cannot be mistaken for
// -1.
void CMainFrame::ShowPixelInfo(CPoint point, LONGLONG value) {
    if (value == -1) {
        SetPaneText(ID_INDICATOR_POSITION, u"");
        SetPaneText(ID_INDICATOR_PIXEL, u"");
        return;
    }
    CString position;
    position.Format(u"%d x %d", int(point.x), int(point.y));
    SetPaneText(ID_INDICATOR_POSITION, position);
    const int a = int(value & 0xFFFF);
    const int b = int((value >> 16) & 0xFFFF);
    const int c = int((value >> 32) & 0xFFFF);
    CString pixel;
    // The holder's pixel format only picks the labels; the packing order is the same for both.
    if (m_Holder.m_CameraData.PixelFormat == PIXEL_FORMAT_RGB_24BIT)
        pixel.Format(u"R=%d G=%d B=%d", a, b, c);
    else
        pixel.Format(u"Y=%d Cr=%d Cb=%d", a, b, c);
    SetPaneText(ID_INDICATOR_PIXEL, pixel);
}

// Gives 11 when no output device is open and full volume when the query fails. The low word is the
// left channel, which is enough here because OnCameraAudio sets both channels to the same value.
WORD CMainFrame::DeviceVolume() {
    HWAVEOUT hDevice = m_WaveOut.m_hWaveOut;
    if (!hDevice)
        return 11;
    DWORD volume = 0;
    if (waveOutGetVolume(hDevice, &volume) != MMSYSERR_NOERROR)
        return 0xFFFF;
    return LOWORD(volume);
}

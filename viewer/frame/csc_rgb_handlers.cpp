// The main window's handlers of the converter and RGB panels, the white balance, and the
// register tester's access.
#include "frame/main_frame.h"

#include "frame/color_math.h"

#include <ippi.h>

#include <memory>
#include <new>

namespace {

// The channel means (red, green, blue) of the held raw frame decoded with csc's matrix and
// limits, no offsets, unit gains and no table; false when no frame can be decoded.
bool MeasureChannelMeans(const CFrameHolder& h, double (&means)[3]) {
    // The caller holds the display mutex. A buffer smaller than the camera data calls for is
    // refused, because the decoder would read past its end.
    if (!h.m_pRaw || CFrameHolder::DecodeInputBytes(h.m_CameraData) > h.m_nRawSize)
        return false;
    // Works on a copy, so the held values stay. With the current offsets and gains left in, the
    // means would already contain the correction that is to be computed.
    ORVSDI_CSC csc = h.m_Csc;
    csc.RedOffset = csc.GreenOffset = csc.BlueOffset = 0;
    csc.RedGain = csc.GreenGain = csc.BlueGain = 1.0f;
    int stride = 0;
    // The first decode has no destination and only supplies the stride, from which the picture's
    // size follows.
    ORVSDI_Decode(&h.m_CameraData, h.m_pRaw, nullptr, &stride, PIXEL_FORMAT_RGB_24BIT, &csc,
                  nullptr);
    const int width = int(h.m_CameraData.CameraStatus.Width);
    const int height = int(h.m_CameraData.CameraStatus.Height);
    if (stride <= 0 || width <= 0 || height <= 0)
        return false;
    // Running out of memory gives a null pointer here instead of an exception, and the measurement
    // just reports false.
    std::unique_ptr<Ipp8u[]> picture(new (std::nothrow) Ipp8u[size_t(height) * size_t(stride)]);
    if (!picture || ORVSDI_Decode(&h.m_CameraData, h.m_pRaw, picture.get(), &stride,
                                  PIXEL_FORMAT_RGB_24BIT, &csc, nullptr) != ORVSDI_STATUS_OK)
        return false;
    Ipp64f bgr[3] = {};
    // Takes the stride as well as the width, so padding at the end of a row does not count towards
    // the means.
    if (ippiMean_8u_C3R(picture.get(), stride, IppiSize{width, height}, bgr) != ippStsNoErr)
        return false;
    // The pixels lie in memory as blue, green, red; the result is wanted red first.
    means[0] = bgr[2];
    means[1] = bgr[1];
    means[2] = bgr[0];
    return true;
}

} // namespace

// Copies the held record to the panel without asking the card, so a caller that wants the card's
// present values reads them into m_Holder.m_Csc first, as OnCscRefresh does.
void CMainFrame::PushConverterValues() {
    const ORVSDI_CSC& csc = m_Holder.m_Csc;
    m_ColorSpaceDlg.SetYOff(UINT(csc.YOff));
    m_ColorSpaceDlg.SetCrOff(UINT(csc.CrOff));
    m_ColorSpaceDlg.SetCbOff(UINT(csc.CbOff));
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
}

// The RGB half of the same record, under the same condition: OnRgbRefresh reads the card before
// calling it.
void CMainFrame::PushRgbValues() {
    const ORVSDI_CSC& csc = m_Holder.m_Csc;
    m_RGBControlDlg.SetRedOffset(csc.RedOffset);
    m_RGBControlDlg.SetGreenOffset(csc.GreenOffset);
    m_RGBControlDlg.SetBlueOffset(csc.BlueOffset);
    m_RGBControlDlg.SetRedGain(csc.RedGain);
    m_RGBControlDlg.SetGreenGain(csc.GreenGain);
    m_RGBControlDlg.SetBlueGain(csc.BlueGain);
}

// --- Converter panel ---

void CMainFrame::OnCscApply() {
    // Changes the held record in place. Fields that this panel lacks, such as the RGB offsets and
    // gains, keep their values and go to the card with the rest.
    ORVSDI_CSC& csc = m_Holder.m_Csc;
    const CColorSpaceDlg& panel = m_ColorSpaceDlg;
    csc.YOff = int(panel.GetYOff());
    csc.CrOff = int(panel.GetCrOff());
    csc.CbOff = int(panel.GetCbOff());
    csc.Y1 = float(panel.GetY1());
    csc.R1 = float(panel.GetR1());
    csc.G1 = float(panel.GetG1());
    csc.G2 = float(panel.GetG2());
    csc.B1 = float(panel.GetB1());
    // Clamped before the narrowing to a byte: 300 becomes 255, where a bare cast would give 44.
    csc.RMin = ClampLimit(panel.GetRMin());
    csc.RMax = ClampLimit(panel.GetRMax());
    csc.GMin = ClampLimit(panel.GetGMin());
    csc.GMax = ClampLimit(panel.GetGMax());
    csc.BMin = ClampLimit(panel.GetBMin());
    csc.BMax = ClampLimit(panel.GetBMax());
    ORVSDI_SetColorSpaceConverterParams(m_hGrabber, VideoPort(), &csc);
    m_CaptureSettingsDlg.SaveSettings();
}

// While the panel is hidden the card is not read and the held record stays as it is. Otherwise the
// card's values replace the held ones, and the panel shows them.
void CMainFrame::OnCscRefresh() {
    if (!m_ColorSpaceDlg.m_bVisible)
        return;
    ORVSDI_GetColorSpaceConverterParams(m_hGrabber, VideoPort(), &m_Holder.m_Csc);
    PushConverterValues();
}

// Takes effect on the card even with the panel hidden; only the display of the values depends on
// its being visible.
void CMainFrame::OnCscDefaults() {
    ORVSDI_GetDefaultColorSpaceConverterParams(&m_Holder.m_Csc, 0);
    ORVSDI_SetColorSpaceConverterParams(m_hGrabber, VideoPort(), &m_Holder.m_Csc);
    if (m_ColorSpaceDlg.m_bVisible)
        PushConverterValues();
}

// --- RGB panel ---

void CMainFrame::OnRgbApply() {
    // Shares the record and the card call with OnCscApply, so the matrix and limits set there are
    // sent along unchanged.
    ORVSDI_CSC& csc = m_Holder.m_Csc;
    const CRGBControlDlg& panel = m_RGBControlDlg;
    // Clamped to the signed byte: 200 becomes 127, where a bare cast would give -56.
    csc.RedOffset = ClampOffset(panel.GetRedOffset());
    csc.GreenOffset = ClampOffset(panel.GetGreenOffset());
    csc.BlueOffset = ClampOffset(panel.GetBlueOffset());
    csc.RedGain = float(panel.GetRedGain());
    csc.GreenGain = float(panel.GetGreenGain());
    csc.BlueGain = float(panel.GetBlueGain());
    ORVSDI_SetColorSpaceConverterParams(m_hGrabber, VideoPort(), &csc);
    m_CaptureSettingsDlg.SaveSettings();
}

void CMainFrame::OnRgbRefresh() {
    if (!m_RGBControlDlg.m_bVisible)
        return;
    ORVSDI_GetColorSpaceConverterParams(m_hGrabber, VideoPort(), &m_Holder.m_Csc);
    PushRgbValues();
}

// White balance: the means of the current frame, and the gains that would even them out for
// the panel's Apply. The card is not changed.
void CMainFrame::OnRgbAnalyze() {
    double means[3] = {};
    // The measurement decodes the held frame twice and must find the same data both times. The
    // mutex is released before the early return and before any text is set, so no path keeps it.
    WaitForSingleObject(m_mtxDisplay, INFINITE);
    const bool measured = MeasureChannelMeans(m_Holder, means);
    ReleaseMutex(m_mtxDisplay);
    if (!measured)
        return;

    CString format, text;
    format.LoadString(IDS_MEAN_RGB);
    // The cut to whole numbers is for display only: 127.9 shows as 127, while the gains use the
    // full means. The string resource must take three integers.
    text.Format(format, int(means[0]), int(means[1]), int(means[2]));
    m_RGBControlDlg.SetDlgItemText(IDC_RGB_MEAN, text);
    // A channel without light has no gain to find: the previous gains stay.
    if (!WhiteBalanceGains(means, m_RGBControlDlg.m_dWBGain))
        return;
    // The ids follow the order of the means and gains: red, green, blue. Means of 80, 100 and 120
    // show 1.500000, 1.200000 and 1.000000.
    const int gainIds[3] = {IDC_RGB_WB_RED, IDC_RGB_WB_GREEN, IDC_RGB_WB_BLUE};
    for (int channel = 0; channel < 3; ++channel) {
        text.Format(u"%f", m_RGBControlDlg.m_dWBGain[channel]);
        m_RGBControlDlg.SetDlgItemText(gainIds[channel], text);
    }
}

// --- Register tester ---

// The access is taken once when the tester is shown and released once when it closes.
void CMainFrame::OnTesterVisibility() {
    // m_bTesterAccess records whether the access is held, so repeated notices neither take it
    // twice nor release it without having it.
    if (m_CardTesterDlg.m_bVisible) {
        if (m_bTesterAccess)
            return;
        if (noexp_ORVSDI_GetTesterAccess(m_hGrabber) == ORVSDI_STATUS_OK) {
            m_bTesterAccess = true;
            return;
        }
        AfxMessageBox(IDS_CANT_ACCESS_REGISTERS, MB_OK | MB_ICONEXCLAMATION);
        // Posted so that the tester closes after this handler has returned. The flag is still
        // false, so a notice of that closing releases nothing.
        m_CardTesterDlg.PostMessage(WM_CLOSE);
    } else if (m_bTesterAccess) {
        noexp_ORVSDI_ReleaseTesterAccess(m_hGrabber);
        m_bTesterAccess = false;
    }
}

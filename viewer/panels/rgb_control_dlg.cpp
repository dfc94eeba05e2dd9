// The RGB panel: offsets kept in step across slider, spin and edit, linked offsets, gains and
// the white-balance gains. The panel never calls the SDK: each change notifies the main window.
#include "rgb_control_dlg.h"

#include "panel_text.h"

IMPLEMENT_DYNAMIC(CRGBControlDlg, CFloatingDlg)

BEGIN_MESSAGE_MAP(CRGBControlDlg, CFloatingDlg)
ON_BN_CLICKED(IDC_RGB_LINK, OnLink)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
// Code 0 from an edit: its focus loss, as CNumericEdit reports it.
ON_CONTROL(0, IDC_RGB_RED_OFFSET, OnRedEdited)
ON_CONTROL(0, IDC_RGB_GREEN_OFFSET, OnGreenEdited)
ON_CONTROL(0, IDC_RGB_BLUE_OFFSET, OnBlueEdited)
ON_CONTROL(0, IDC_RGB_RED_GAIN, OnApplyNow)
ON_CONTROL(0, IDC_RGB_GREEN_GAIN, OnApplyNow)
ON_CONTROL(0, IDC_RGB_BLUE_GAIN, OnApplyNow)
ON_BN_CLICKED(IDC_RGB_RED_ZERO, OnRedZero)
ON_BN_CLICKED(IDC_RGB_GREEN_ZERO, OnGreenZero)
ON_BN_CLICKED(IDC_RGB_BLUE_ZERO, OnBlueZero)
ON_BN_CLICKED(IDC_RGB_UNITY, OnUnity)
ON_BN_CLICKED(IDC_RGB_APPLY, OnApplyWhiteBalance)
ON_BN_CLICKED(IDC_RGB_ANALYZE, OnAnalyze)
END_MESSAGE_MAP()

namespace {

// The limits bind the sliders and spins; SyncControls lets an edit hold a value beyond them.
constexpr int kOffsetMin = -127;
constexpr int kOffsetMax = 127;
// Indexed by RgbChannel, so the order must stay that of the slider, spin and gain arrays.
constexpr int kOffsetEdit[3] = {IDC_RGB_RED_OFFSET, IDC_RGB_GREEN_OFFSET, IDC_RGB_BLUE_OFFSET};

// The channel whose control has the window hWnd, or -1.
template <class Control> int ChannelOf(HWND hWnd, const Control (&controls)[3]) {
    // The test for a null hWnd is needed because controls not yet attached have a null window too
    // and would otherwise match.
    for (int channel = 0; channel < 3; ++channel)
        if (hWnd && controls[channel].m_hWnd == hWnd)
            return channel;
    return -1;
}

} // namespace

CRGBControlDlg::CRGBControlDlg() : CFloatingDlg(IDD, FALSE, 0, PN_RGB_REFRESH) {}

void CRGBControlDlg::DoDataExchange(CDataExchange* pDX) {
    CFloatingDlg::DoDataExchange(pDX);
    const int sliders[3] = {IDC_RGB_RED_SLIDER, IDC_RGB_GREEN_SLIDER, IDC_RGB_BLUE_SLIDER};
    const int spins[3] = {IDC_RGB_RED_SPIN, IDC_RGB_GREEN_SPIN, IDC_RGB_BLUE_SPIN};
    const int gains[3] = {IDC_RGB_RED_GAIN, IDC_RGB_GREEN_GAIN, IDC_RGB_BLUE_GAIN};
    for (int channel = 0; channel < 3; ++channel) {
        DDX_Control(pDX, sliders[channel], m_Slider[channel]);
        DDX_Control(pDX, kOffsetEdit[channel], m_OffsetEdit[channel]);
        DDX_Control(pDX, spins[channel], m_Spin[channel]);
        DDX_Control(pDX, gains[channel], m_GainEdit[channel]);
    }
}

// The base class runs first because its data exchange attaches the controls. The setters below do
// not call NotifyParent, so filling in the start values asks nothing of the main window.
BOOL CRGBControlDlg::OnInitDialog() {
    BOOL result = CFloatingDlg::OnInitDialog();
    SetRedOffset(0);
    SetGreenOffset(0);
    SetBlueOffset(0);
    SetRedGain(1.0);
    SetGreenGain(1.0);
    SetBlueGain(1.0);
    for (int channel = 0; channel < 3; ++channel) {
        m_Slider[channel].SetRange(kOffsetMin, kOffsetMax, TRUE);
        m_Spin[channel].SetRange32(kOffsetMin, kOffsetMax);
    }
    return result;
}

// The base OnOK is not called, so Enter leaves the panel open.
void CRGBControlDlg::OnOK() {
    NotifyParent(PN_RGB_APPLY);
}

// --- Accessors ---

#define VELMORA_RGB_OFFSET(Name, channel)                                                          \
    int CRGBControlDlg::Get##Name() const {                                                        \
        return GetSignedText(*this, kOffsetEdit[channel]);                                         \
    }                                                                                              \
    void CRGBControlDlg::Set##Name(int nValue) {                                                   \
        SetOffset(channel, nValue);                                                                \
    }
// Gains have no slider or spin to follow them, so the setter writes the edit and nothing else. The
// getter parses the edit's text on each call, as no member holds a copy.
#define VELMORA_RGB_GAIN(Name, id)                                                                 \
    double CRGBControlDlg::Get##Name() const {                                                     \
        return GetDoubleText(*this, id);                                                           \
    }                                                                                              \
    void CRGBControlDlg::Set##Name(double dValue) {                                                \
        SetDoubleText(*this, id, dValue);                                                          \
    }

// The first argument becomes part of the method names: RedOffset yields GetRedOffset and
// SetRedOffset, which must match the header's declarations.
VELMORA_RGB_OFFSET(RedOffset, RGB_RED)
VELMORA_RGB_OFFSET(GreenOffset, RGB_GREEN)
VELMORA_RGB_OFFSET(BlueOffset, RGB_BLUE)
VELMORA_RGB_GAIN(RedGain, IDC_RGB_RED_GAIN)
VELMORA_RGB_GAIN(GreenGain, IDC_RGB_GREEN_GAIN)
VELMORA_RGB_GAIN(BlueGain, IDC_RGB_BLUE_GAIN)

void CRGBControlDlg::SetOffset(RgbChannel channel, int nValue) {
    // Before the window exists there is no edit to hold the value, so the call is dropped and not
    // remembered.
    if (!m_hWnd)
        return;
    SetSignedText(*this, kOffsetEdit[channel], nValue);
    SyncControls();
}

// Copies in one direction, from the edits to the sliders and spins. The edit text is the stored
// offset, so it has to be written before this runs.
void CRGBControlDlg::SyncControls() {
    for (int channel = 0; channel < 3; ++channel) {
        // Setters can run while controls are still being attached; such a channel is left out.
        if (!m_Slider[channel].m_hWnd || !m_Spin[channel].m_hWnd)
            continue;
        const int value = GetSignedText(*this, kOffsetEdit[channel]);
        // With 200 in the edit, the slider stops at its end, 127.
        m_Slider[channel].SetPos(value);
        // The spin's position message carries 16 bits: -5 goes out as 0xFFFB, which the control
        // reads as -5 again.
        m_Spin[channel].SetPos(value & 0xFFFF);
        // The spin clamps and writes its end into the edit, which keeps the value itself.
        if (value < kOffsetMin || value > kOffsetMax)
            SetSignedText(*this, kOffsetEdit[channel], value);
    }
}

// --- Offset changes ---

void CRGBControlDlg::OnOffsetChanged(RgbChannel channel, int nValue) {
    // After a slider move the edit still holds the old offset: with red going from 10 to 20,
    // offsets[RGB_RED] is 10 and nValue is 20. After typing, the two are equal.
    int offsets[3] = {GetRedOffset(), GetGreenOffset(), GetBlueOffset()};
    ChangeOffset(offsets, channel, nValue, m_bLinked, m_Links);
    // The value written is the one ChangeOffset left in the array, not nValue itself.
    SetOffset(channel, offsets[channel]);
    if (m_bLinked)
        for (RgbChannel other : {RGB_RED, RGB_GREEN, RGB_BLUE})
            if (other != channel)
                SetOffset(other, offsets[other]);
    // Sent once, after the last edit is written, so the main window never reads a half-updated set
    // of linked offsets.
    NotifyParent(PN_RGB_APPLY);
}

void CRGBControlDlg::OnRedChanged(int nValue) {
    OnOffsetChanged(RGB_RED, nValue);
}

void CRGBControlDlg::OnGreenChanged(int nValue) {
    OnOffsetChanged(RGB_GREEN, nValue);
}

void CRGBControlDlg::OnBlueChanged(int nValue) {
    OnOffsetChanged(RGB_BLUE, nValue);
}

// The state is toggled here rather than read from the button. Links are captured anew at each
// switch-on, so offsets changed while unlinked form the new starting point.
void CRGBControlDlg::OnLink() {
    m_bLinked = !m_bLinked;
    if (m_bLinked) {
        const int offsets[3] = {GetRedOffset(), GetGreenOffset(), GetBlueOffset()};
        m_Links = CaptureOffsetLinks(offsets);
    }
}

// Every step of a slider drag changes the offset.
void CRGBControlDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    // A null pScrollBar means the window's own scroll bar, which belongs to no channel and goes to
    // the base class.
    const int channel = ChannelOf(pScrollBar ? pScrollBar->m_hWnd : nullptr, m_Slider);
    if (channel < 0) {
        CFloatingDlg::OnHScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    // The position is asked from the slider because nPos is filled in for the thumb codes only;
    // arrow and page steps would otherwise give a wrong offset.
    OnOffsetChanged(RgbChannel(channel), m_Slider[channel].GetPos());
}

// A spin acts on its thumb-position code only: one change per click.
void CRGBControlDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    const int channel = ChannelOf(pScrollBar ? pScrollBar->m_hWnd : nullptr, m_Spin);
    if (channel < 0) {
        CFloatingDlg::OnVScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    if (nSBCode == SB_THUMBPOSITION)
        OnOffsetChanged(RgbChannel(channel), m_Spin[channel].GetPos32());
}

// The edit already shows the new value; passing it through the common path brings the slider, the
// spin and any linked channels along.
void CRGBControlDlg::OnRedEdited() {
    OnRedChanged(GetRedOffset());
}

void CRGBControlDlg::OnGreenEdited() {
    OnGreenChanged(GetGreenOffset());
}

void CRGBControlDlg::OnBlueEdited() {
    OnBlueChanged(GetBlueOffset());
}

// Zeroing takes the same path as typing 0, so with linking on the other channels are recalculated
// too.
void CRGBControlDlg::OnRedZero() {
    OnRedChanged(0);
}

void CRGBControlDlg::OnGreenZero() {
    OnGreenChanged(0);
}

void CRGBControlDlg::OnBlueZero() {
    OnBlueChanged(0);
}

// --- Gains and white balance ---

void CRGBControlDlg::OnApplyNow() {
    // Gains are read from their edits when asked for, so a finished edit needs no copying, just
    // the notification.
    NotifyParent(PN_RGB_APPLY);
}

// The gain setters stay silent, so the three changes reach the main window as one notification.
void CRGBControlDlg::OnUnity() {
    SetRedGain(1.0);
    SetGreenGain(1.0);
    SetBlueGain(1.0);
    NotifyParent(PN_RGB_APPLY);
}

// Until an analysis has stored its gains, m_dWBGain holds 1.0 for each channel and this does the
// same as OnUnity.
void CRGBControlDlg::OnApplyWhiteBalance() {
    SetRedGain(m_dWBGain[RGB_RED]);
    SetGreenGain(m_dWBGain[RGB_GREEN]);
    SetBlueGain(m_dWBGain[RGB_BLUE]);
    NotifyParent(PN_RGB_APPLY);
}

// The gain edits are left alone: measured gains go to m_dWBGain and show up when
// OnApplyWhiteBalance copies them.
void CRGBControlDlg::OnAnalyze() {
    NotifyParent(PN_RGB_ANALYZE);
}

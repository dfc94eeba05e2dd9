// The camera panel: the board's report shown in read-only edits, the grab format in three combos,
// the grab button and the audio preview. Only the mode and three flags live in the object; every
// other value lives in the controls.
#include "camera_params_dlg.h"

#include "panel_text.h"

#include <afxcmn.h>

IMPLEMENT_DYNAMIC(CCameraParamsDlg, CFloatingDlg)

BEGIN_MESSAGE_MAP(CCameraParamsDlg, CFloatingDlg)
ON_BN_CLICKED(IDC_CAM_GRAB, OnGrab)
ON_BN_CLICKED(IDC_CAM_PREVIEW, OnPreview)
ON_BN_CLICKED(IDC_CAM_APPLY, OnApply)
ON_CBN_SELCHANGE(IDC_CAM_OUTPUT_FORMAT, OnApply)
ON_CBN_SELCHANGE(IDC_CAM_TRANSFER, OnApply)
ON_CBN_SELCHANGE(IDC_CAM_AUDIO_FORMAT, OnApply)
ON_WM_HSCROLL()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

constexpr BYTE kNoStandard = 255;

} // namespace

// SetCameraData runs before any window exists, so the combos are left alone and what remains is
// the mode and the three flags.
CCameraParamsDlg::CCameraParamsDlg()
    : CFloatingDlg(IDD, TRUE, 0), m_ModeText{{0, u"Progressive"}, {1, u"Interlaced"}},
      m_FlagText{{false, u"No"}, {true, u"Yes"}}, m_brGreen(RGB(0, 255, 64)),
      m_brRed(RGB(255, 0, 0)) {
    ORVSDI_CameraData none{};
    none.CameraStatus.Standard = kNoStandard;
    SetCameraData(none);
}

BOOL CCameraParamsDlg::OnInitDialog() {
    BOOL result = CFloatingDlg::OnInitDialog();
    // The limits go in separate messages because TBM_SETRANGE packs both into 16-bit halves of one
    // parameter.
    SendDlgItemMessage(IDC_CAM_VOLUME, TBM_SETRANGEMIN, TRUE, 0);
    SendDlgItemMessage(IDC_CAM_VOLUME, TBM_SETRANGEMAX, TRUE, 0xFFFF);
    return result;
}

// --- Records ---

ORVSDI_CameraStatus CCameraParamsDlg::GetCameraStatus() const {
    // Rebuilds the record from the panel, narrowing each number to its field. Only the locked and
    // audio bits return in Flags; other bits the board reported are not kept.
    ORVSDI_CameraStatus status{};
    status.Mode = GetMode();
    status.Rate = BYTE(GetRate());
    status.Width = WORD(GetWidth());
    status.Height = WORD(GetHeight());
    status.SMPTE = GetSMPTE() != 0;
    status.Flags |= IsLocked() ? CAMERA_FLAG_LOCKED : 0;
    status.Standard = DWORD(GetStandard());
    status.Flags |= IsAudioPresent() ? CAMERA_FLAG_AUDIO_PRESENT : 0;
    return status;
}

void CCameraParamsDlg::SetCameraStatus(const ORVSDI_CameraStatus& status) {
    SetMode(status.Mode);
    SetRate(status.Rate);
    SetWidth(status.Width);
    SetHeight(status.Height);
    SetSMPTE(status.SMPTE != 0);
    SetLocked(status.Flags & CAMERA_FLAG_LOCKED);
    // Height, scan letter and rate form the text: 1080, mode 1 and rate 60 show as 1080i@60.
    if (IsLocked() && status.Rate != 0) {
        CString format;
        format.Format(u"%d%s@%d", int(status.Height), status.Mode ? u"i" : u"p", int(status.Rate));
        SetDlgItemText(IDC_CAM_VIDEO_FORMAT, format);
    } else if (m_hWnd) {
        // Needs the ids from IDC_CAM_VIDEO_FORMAT to IDC_CAM_SMPTE to stay consecutive, as the
        // loop puts a dash in every one. Standard and audio presence are written after it, so
        // their text is not replaced.
        for (int id = IDC_CAM_VIDEO_FORMAT; id <= IDC_CAM_SMPTE; ++id)
            SetDlgItemText(id, u"-");
    }
    SetStandard(int(status.Standard));
    SetAudioPresent(status.Flags & CAMERA_FLAG_AUDIO_PRESENT);
}

// The combo positions are used directly as the SDK's values, so the order of the items in each
// list matters.
ORVSDI_CameraData CCameraParamsDlg::GetCameraData() const {
    ORVSDI_CameraData data{};
    data.PixelFormat = DWORD(GetOutputFormat());
    data.TransferMode = DWORD(GetTransferMode());
    data.CameraStatus = GetCameraStatus();
    data.AudioSampleFormat = DWORD(GetAudioFormat());
    return data;
}

void CCameraParamsDlg::SetCameraData(const ORVSDI_CameraData& data) {
    // With a window, this selection does not last: SetCameraStatus calls SetMode, which selects
    // frames again.
    SetTransferMode(int(data.TransferMode));
    SetOutputFormat(int(data.PixelFormat));
    SetCameraStatus(data.CameraStatus);
    SetAudioFormat(int(data.AudioSampleFormat));
}

// --- Grab and audio preview ---

BOOL CCameraParamsDlg::IsGrabbing() const {
    // Without a window the answer is no, so a grab is not started before the panel exists.
    return m_hWnd && IsDlgButtonChecked(IDC_CAM_GRAB) == BST_CHECKED;
}

void CCameraParamsDlg::SetGrabbing(BOOL bGrabbing) {
    if (!m_hWnd)
        return;
    // CheckDlgButton sends no click notification, so the main window is not told; callers that
    // want the ports to follow call ToggleGrab themselves.
    CheckDlgButton(IDC_CAM_GRAB, bGrabbing ? BST_CHECKED : BST_UNCHECKED);
    UpdateGrabButton();
}

BOOL CCameraParamsDlg::IsAudioPreview() const {
    return m_bAudioPreview;
}

void CCameraParamsDlg::SetAudioPreview(BOOL bPreview) {
    if (!m_hWnd)
        return;
    CheckDlgButton(IDC_CAM_PREVIEW, bPreview ? BST_CHECKED : BST_UNCHECKED);
    // Mirrors the check box in an atomic, so the grab thread can ask for the preview state without
    // sending a message to the window.
    m_bAudioPreview = IsDlgButtonChecked(IDC_CAM_PREVIEW) == BST_CHECKED;
}

UINT CCameraParamsDlg::GetVolume() const {
    return m_hWnd ? UINT(SendDlgItemMessage(IDC_CAM_VOLUME, TBM_GETPOS)) : 0;
}

void CCameraParamsDlg::SetVolume(UINT nVolume) {
    // Keeps the low 16 bits to match the slider's range, so 0x10000 becomes 0 rather than the
    // maximum.
    if (m_hWnd)
        SendDlgItemMessage(IDC_CAM_VOLUME, TBM_SETPOS, TRUE, LPARAM(nVolume & 0xFFFF));
}

// --- The board's report ---

DWORD CCameraParamsDlg::GetMode() const {
    return m_dwMode;
}

// Once a mode has been shown, the transfer is frames and the user cannot change it.
void CCameraParamsDlg::SetMode(DWORD dwMode) {
    m_dwMode = dwMode;
    if (!m_hWnd)
        return;
    // Uses find because the index operator would add an entry for an unknown mode; such a mode
    // shows as empty text.
    auto text = m_ModeText.find(dwMode);
    SetDlgItemText(IDC_CAM_MODE, text != m_ModeText.end() ? text->second : CString());
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CAM_TRANSFER), FALSE);
    SetSelection(IDC_CAM_TRANSFER, TRANSFER_FRAMES);
}

int CCameraParamsDlg::GetRate() const {
    return GetSignedText(*this, IDC_CAM_RATE);
}

void CCameraParamsDlg::SetRate(int nRate) {
    // The cast drops anything above 8 bits, the width of the status field: 300 would show as 44.
    SetSignedText(*this, IDC_CAM_RATE, BYTE(nRate));
}

int CCameraParamsDlg::GetWidth() const {
    return GetSignedText(*this, IDC_CAM_WIDTH);
}

void CCameraParamsDlg::SetWidth(int nWidth) {
    SetSignedText(*this, IDC_CAM_WIDTH, WORD(nWidth));
}

int CCameraParamsDlg::GetHeight() const {
    return GetSignedText(*this, IDC_CAM_HEIGHT);
}

void CCameraParamsDlg::SetHeight(int nHeight) {
    SetSignedText(*this, IDC_CAM_HEIGHT, WORD(nHeight));
}

int CCameraParamsDlg::GetStandard() const {
    return GetSignedText(*this, IDC_CAM_STANDARD);
}

void CCameraParamsDlg::SetStandard(int nStandard) {
    SetSignedText(*this, IDC_CAM_STANDARD, nStandard);
}

BOOL CCameraParamsDlg::GetSMPTE() const {
    return m_bSMPTE;
}

void CCameraParamsDlg::SetSMPTE(BOOL bSMPTE) {
    m_bSMPTE = bSMPTE != FALSE;
    SetFlagText(IDC_CAM_SMPTE, m_bSMPTE);
}

BOOL CCameraParamsDlg::IsLocked() const {
    return m_bLocked;
}

void CCameraParamsDlg::SetLocked(BOOL bLocked) {
    // The argument may be a masked flag bit rather than 1. Comparing it before storing keeps a bit
    // above the low 8 from being lost in the BYTE.
    m_bLocked = bLocked != FALSE;
    SetFlagText(IDC_CAM_LOCKED, m_bLocked);
}

BOOL CCameraParamsDlg::IsAudioPresent() const {
    return m_bAudioPresent;
}

void CCameraParamsDlg::SetAudioPresent(BOOL bPresent) {
    m_bAudioPresent = bPresent != FALSE;
    if (!m_hWnd)
        return;
    SetFlagText(IDC_CAM_AUDIO_PRESENT, m_bAudioPresent);
    // Preview and volume depend on this flag, so they are enabled or disabled again each time it
    // is set.
    UpdateControls();
}

// --- The grab format ---

int CCameraParamsDlg::GetOutputFormat() const {
    return GetSelection(IDC_CAM_OUTPUT_FORMAT);
}

void CCameraParamsDlg::SetOutputFormat(int nFormat) {
    SetSelection(IDC_CAM_OUTPUT_FORMAT, nFormat);
}

int CCameraParamsDlg::GetTransferMode() const {
    return GetSelection(IDC_CAM_TRANSFER);
}

void CCameraParamsDlg::SetTransferMode(int nMode) {
    SetSelection(IDC_CAM_TRANSFER, nMode);
}

int CCameraParamsDlg::GetAudioFormat() const {
    return GetSelection(IDC_CAM_AUDIO_FORMAT);
}

void CCameraParamsDlg::SetAudioFormat(int nFormat) {
    SetSelection(IDC_CAM_AUDIO_FORMAT, nFormat);
}

// --- Controls ---

int CCameraParamsDlg::GetSelection(int nID) const {
    // Without a window every combo reads as its first item, index 0.
    return m_hWnd ? int(SendDlgItemMessage(nID, CB_GETCURSEL)) : 0;
}

void CCameraParamsDlg::SetSelection(int nID, int nIndex) {
    if (m_hWnd)
        SendDlgItemMessage(nID, CB_SETCURSEL, WPARAM(nIndex));
}

void CCameraParamsDlg::SetFlagText(int nID, BYTE bFlag) {
    // Both keys were filled in by the constructor, so the index operator finds an entry and adds
    // none.
    if (m_hWnd)
        SetDlgItemText(nID, m_FlagText[bFlag != 0]);
}

// Applies all enabling rules together from the current state, so any change of grab, audio or
// preview just calls it. Formats are locked during a grab, while preview stays usable; the volume
// needs both audio and preview. Requires a window.
void CCameraParamsDlg::UpdateControls() {
    const BOOL grabbing = IsGrabbing();
    const BOOL audio = IsAudioPresent();
    const BOOL volume = audio && IsAudioPreview();
    const struct {
        int id;
        BOOL enable;
    } rules[] = {
        {IDC_CAM_OUTPUT_FORMAT_LABEL, !grabbing},
        {IDC_CAM_OUTPUT_FORMAT, !grabbing},
        {IDC_CAM_AUDIO_FORMAT_LABEL, !grabbing && audio},
        {IDC_CAM_AUDIO_FORMAT, !grabbing && audio},
        {IDC_CAM_PREVIEW, audio},
        {IDC_CAM_VOLUME, volume},
        {IDC_CAM_VOLUME_LABEL, volume},
    };
    for (const auto& rule : rules)
        ::EnableWindow(::GetDlgItem(m_hWnd, rule.id), rule.enable);
}

void CCameraParamsDlg::UpdateGrabButton() {
    CString text;
    // The caption shown while grabbing must be the string right after IDS_START_GRAB.
    text.LoadString(IDS_START_GRAB + (IsGrabbing() ? 1 : 0));
    SetDlgItemText(IDC_CAM_GRAB, text);
    UpdateControls();
}

// --- User actions ---

// The main window's handler may set the button again; the text follows what it left.
void CCameraParamsDlg::OnGrab() {
    NotifyParent(PN_CAMERA_GRAB);
    UpdateGrabButton();
}

void CCameraParamsDlg::OnPreview() {
    // Stored before the parent is notified, so a handler that asks IsAudioPreview gets the new
    // state.
    m_bAudioPreview = IsDlgButtonChecked(IDC_CAM_PREVIEW) == BST_CHECKED;
    UpdateControls();
    NotifyParent(PN_CAMERA_AUDIO);
}

void CCameraParamsDlg::OnApply() {
    NotifyParent(PN_CAMERA_APPLY);
}

void CCameraParamsDlg::OnOK() {
    OnApply();
}

// The volume notifies once, when a drag ends.
void CCameraParamsDlg::OnHScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar) {
    // Other scroll codes, and scrolling by other controls, only reach the default handling.
    if (nSBCode == TB_ENDTRACK && pScrollBar && pScrollBar->GetDlgCtrlID() == IDC_CAM_VOLUME)
        NotifyParent(PN_CAMERA_AUDIO);
    Default();
}

HBRUSH CCameraParamsDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT) {
    // The default handling supplies the brush that controls other than the two indicators keep.
    HBRUSH brush = reinterpret_cast<HBRUSH>(Default());
    const int id = pWnd ? pWnd->GetDlgCtrlID() : 0;
    // Green or red comes from the stored flags, not from the text shown. The brushes are members,
    // so the returned handle outlives this call.
    if (id == IDC_CAM_LOCKED)
        brush = IsLocked() ? m_brGreen : m_brRed;
    else if (id == IDC_CAM_AUDIO_PRESENT)
        brush = IsAudioPresent() ? m_brGreen : m_brRed;
    // Without a transparent background the text would be drawn on a box of its own colour over the
    // brush.
    pDC->SetBkMode(TRANSPARENT);
    return brush;
}

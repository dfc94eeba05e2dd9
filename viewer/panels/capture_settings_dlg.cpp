/*
 * Turns clicks and slider moves on the capture panel into the settings held in its public fields,
 * and shows stored settings back on the controls. A radio button's control ID is itself the stored
 * format or mode, so the same number travels from the click to the field, the registry and back to
 * the button. The current-options pointer always follows the chosen mode and decides which record
 * an options dialog edits. The capture flag can change on another thread, so control updates are
 * routed back to the thread that owns the window. Enabling works in two steps: first the children
 * in bulk, then the exceptions the format and mode demand.
 */
#include "capture_settings_dlg.h"

#include "capture_options.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <memory>

IMPLEMENT_DYNAMIC(CCaptureSettingsDlg, CFloatingDlg)

namespace {

// Posted to the panel by SetCapturing off the UI thread.
constexpr UINT WM_CAPTURING_CHANGED = WM_APP + 1;

// Upper end of the slider, which runs from 0 to 9; the position is stored unchanged as
// m_nJpgQuality.
constexpr DWORD kJpgQualityMax = 9;

// Sent after an options dialog was accepted.
constexpr WORD kOptionsAccepted = 1;

// The name must begin with a backslash, because the folder path comes back without a trailing one.
void SetDesktopFile(CaptureModeOptions& record, LPCWSTR name) {
    WCHAR desktop[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_DESKTOP, nullptr, 0, desktop);
    swprintf_s(record.FileName, u"%s%s", desktop, name);
}

} // namespace

BEGIN_MESSAGE_MAP(CCaptureSettingsDlg, CFloatingDlg)
ON_CONTROL_RANGE(BN_CLICKED, IDC_CAPT_BMP, IDC_CAPT_RAW, OnImageType)
ON_CONTROL_RANGE(BN_CLICKED, IDC_CAPT_SINGLE, IDC_CAPT_AVI, OnSaveType)
ON_CONTROL_RANGE(BN_CLICKED, IDC_CAPT_SINGLE_OPTS, IDC_CAPT_AVI_OPTS, OnOptions)
ON_BN_CLICKED(IDC_CAPT_NORMALIZE, OnNormalize)
ON_BN_CLICKED(IDC_CAPT_START, OnStartCapture)
ON_WM_HSCROLL()
ON_MESSAGE(WM_CAPTURING_CHANGED, OnCapturingChanged)
END_MESSAGE_MAP()

CCaptureSettingsDlg::CCaptureSettingsDlg() : CFloatingDlg(IDD, FALSE, 0) {
    // Zeroing comes first, since it would wipe the defaults set below. Fields not set below start
    // at 0, and ReadSettings later replaces only what it finds in the registry.
    for (CaptureModeOptions* record : {&m_SingleFrameOpts, &m_MultipleFrameOpts, &m_AVIOpts})
        std::memset(record, 0, sizeof(*record));
    SetDesktopFile(m_SingleFrameOpts, u"\\velmora.bmp");
    SetDesktopFile(m_MultipleFrameOpts, u"\\velmora");
    m_MultipleFrameOpts.AppendFileName = APPEND_DATE_TIME;
    m_MultipleFrameOpts.Event = CAPTURE_EVENT_CONTINUOUS;
    SetDesktopFile(m_AVIOpts, u"\\velmora.avi");
    m_AVIOpts.FPS = 30;
    m_AVIOpts.SaveAudio = 1;
    // Matches the initial m_nSaveType of 0, which the mode selection also maps to the single-frame
    // record, so the pointer is valid before any settings are loaded.
    m_pCurrentOptions = &m_SingleFrameOpts;
}

BOOL CCaptureSettingsDlg::OnInitDialog() {
    BOOL result = CFloatingDlg::OnInitDialog();
    // The range is set before LoadSettings moves the thumb; FALSE leaves the redraw to the second
    // call.
    SendDlgItemMessage(IDC_CAPT_QUALITY, TBM_SETRANGEMIN, FALSE, 0);
    SendDlgItemMessage(IDC_CAPT_QUALITY, TBM_SETRANGEMAX, TRUE, kJpgQualityMax);
    LoadSettings();
    return result;
}

// --- Capture state ---

BOOL CCaptureSettingsDlg::IsCapturing() const {
    return m_bCapturing;
}

// The flag is stored before anything else, so other threads see the new state even if there is no
// window or the controls lag behind.
void CCaptureSettingsDlg::SetCapturing(BOOL bCapturing) {
    m_bCapturing = bCapturing != FALSE;
    if (!::IsWindow(m_hWnd))
        return;
    if (::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId())
        ShowCapturing();
    else
        PostMessage(WM_CAPTURING_CHANGED);
}

// The message carries no state: the flag is read when the message is handled, so after several
// quick changes the button ends up showing the latest one.
LRESULT CCaptureSettingsDlg::OnCapturingChanged(WPARAM, LPARAM) {
    ShowCapturing();
    return 0;
}

void CCaptureSettingsDlg::ShowCapturing() {
    CheckDlgButton(IDC_CAPT_START, m_bCapturing ? BST_CHECKED : BST_UNCHECKED);
    UpdateControls();
}

// Here the button leads and the flag follows, the reverse of ShowCapturing. The flag is set before
// the parent is notified, so IsCapturing already gives the new answer when the parent reacts.
void CCaptureSettingsDlg::OnStartCapture() {
    m_bCapturing = IsDlgButtonChecked(IDC_CAPT_START) == BST_CHECKED;
    UpdateControls();
    NotifyParent(PN_CAPTURE_TOGGLE);
}

// --- Settings ---

void CCaptureSettingsDlg::LoadSettings() {
    ReadSettings();
    // The two still-image records carry a copy of the format, which must be kept equal to
    // m_nImageType here and in SelectImageType. The AVI record gets none.
    m_SingleFrameOpts.ImageType = m_nImageType;
    m_MultipleFrameOpts.ImageType = m_nImageType;
    m_pCurrentOptions = m_nSaveType == CAPTURE_SERIES ? &m_MultipleFrameOpts
                        : m_nSaveType == CAPTURE_AVI  ? &m_AVIOpts
                                                      : &m_SingleFrameOpts;
    // Without a window the fields and the pointer are still loaded; OnInitDialog calls this again
    // to fill the controls.
    if (!::IsWindow(m_hWnd))
        return;
    ::CheckRadioButton(m_hWnd, IDC_CAPT_BMP, IDC_CAPT_RAW, int(m_nImageType));
    ::CheckRadioButton(m_hWnd, IDC_CAPT_SINGLE, IDC_CAPT_AVI, int(m_nSaveType));
    CheckDlgButton(IDC_CAPT_NORMALIZE, m_bNormalize ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessage(IDC_CAPT_QUALITY, TBM_SETPOS, TRUE, LPARAM(m_nJpgQuality));
    UpdateControls();
}

// Changes memory only; the registry is not touched until SaveSettings runs.
void CCaptureSettingsDlg::SelectImageType(DWORD nType) {
    m_nImageType = nType;
    m_SingleFrameOpts.ImageType = nType;
    m_MultipleFrameOpts.ImageType = nType;
    EnableByTypes();
}

void CCaptureSettingsDlg::SelectSaveType(DWORD nType) {
    m_nSaveType = nType;
    m_pCurrentOptions = nType == CAPTURE_SERIES ? &m_MultipleFrameOpts
                        : nType == CAPTURE_AVI  ? &m_AVIOpts
                                                : &m_SingleFrameOpts;
    EnableByTypes();
}

void CCaptureSettingsDlg::OnImageType(UINT nID) {
    SelectImageType(nID);
}

void CCaptureSettingsDlg::OnSaveType(UINT nID) {
    SelectSaveType(nID);
}

void CCaptureSettingsDlg::OnNormalize() {
    m_bNormalize = IsDlgButtonChecked(IDC_CAPT_NORMALIZE) == BST_CHECKED;
}

// The position is asked from the slider because nPos is meaningful only for thumb messages, not
// for arrow keys or page clicks. Default then passes the original message on.
void CCaptureSettingsDlg::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
    if (pScrollBar && pScrollBar->GetDlgCtrlID() == IDC_CAPT_QUALITY)
        m_nJpgQuality = DWORD(SendDlgItemMessage(IDC_CAPT_QUALITY, TBM_GETPOS));
    Default();
}

// EnableByTypes leaves only the selected mode's button enabled, so the record behind
// m_pCurrentOptions belongs to the template opened here. The dialog edits a copy, so cancelling
// changes nothing.
void CCaptureSettingsDlg::OnOptions(UINT nID) {
    CWnd* pMain = GetOwner();
    std::unique_ptr<CCaptureOptions> options;
    if (nID == IDC_CAPT_SINGLE_OPTS)
        options = std::make_unique<CSingleFrameOpts>(*m_pCurrentOptions, pMain);
    else if (nID == IDC_CAPT_SERIES_OPTS)
        options = std::make_unique<CMultipleFrameOpts>(*m_pCurrentOptions, pMain);
    else
        options = std::make_unique<CAVIOpts>(*m_pCurrentOptions, pMain,
                                             m_pMovieWriter ? *m_pMovieWriter : 0);
    if (options->DoModal() != IDOK)
        return;
    *m_pCurrentOptions = options->m_Options;
    // Writes all settings, so a format or quality picked earlier is stored along with the accepted
    // record.
    SaveSettings();
    NotifyParent(kOptionsAccepted);
}

// --- Enabling ---

void CCaptureSettingsDlg::EnableByTypes() {
    GetDlgItem(IDC_CAPT_QUALITY)->EnableWindow(m_nImageType == IMAGE_TYPE_JPEG);
    GetDlgItem(IDC_CAPT_NORMALIZE)
        ->EnableWindow(m_nImageType == IMAGE_TYPE_TIFF || m_nImageType == IMAGE_TYPE_RAW);
    // Option buttons and mode radios are numbered in the same order: the button at
    // IDC_CAPT_SINGLE_OPTS + 1 is enabled only when m_nSaveType is IDC_CAPT_SINGLE + 1.
    // Renumbering one group alone breaks this.
    for (int id = IDC_CAPT_SINGLE_OPTS; id <= IDC_CAPT_AVI_OPTS; ++id)
        GetDlgItem(id)->EnableWindow(DWORD(id - IDC_CAPT_SINGLE_OPTS + IDC_CAPT_SINGLE) ==
                                     m_nSaveType);
}

void CCaptureSettingsDlg::EnableChildren(BOOL bEnable, std::initializer_list<int> except) {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (std::find(except.begin(), except.end(), ::GetDlgCtrlID(child)) == except.end())
            ::EnableWindow(child, bEnable);
    }
}

void CCaptureSettingsDlg::UpdateControls() {
    if (!::IsWindow(m_hWnd))
        return;
    const BOOL bIdle = !m_bCapturing;
    // The bulk enable must come before EnableByTypes, which then switches off what does not suit
    // the format or mode. Start stays usable so that a running capture can be stopped.
    EnableChildren(bIdle, {IDC_CAPT_START});
    if (bIdle)
        EnableByTypes();
    CString text;
    text.LoadString(m_bCapturing ? IDS_STOP_CAPTURE : IDS_START_CAPTURE);
    SetDlgItemText(IDC_CAPT_START, text);
}

void CCaptureSettingsDlg::SetSavingMode(BOOL bNormal) {
    if (!::IsWindow(m_hWnd))
        return;
    // The two progress controls are left out of the bulk call because their state is the opposite
    // of the rest.
    EnableChildren(bNormal, {IDC_CAPT_PROGRESS, IDC_CAPT_SAVING});
    for (int id : {IDC_CAPT_PROGRESS, IDC_CAPT_SAVING}) {
        GetDlgItem(id)->EnableWindow(!bNormal);
        GetDlgItem(id)->ShowWindow(bNormal ? SW_HIDE : SW_SHOW);
    }
    GetDlgItem(IDC_CAPT_START)->ShowWindow(bNormal ? SW_SHOW : SW_HIDE);
    if (bNormal)
        EnableByTypes();
}

/*
 * Runs the three capture option dialogs from one base class, with the template id deciding where
 * they differ. The constructor takes a copy of the options, OnInitDialog shows it, and the
 * handlers and OnOK write the user's choices back into that copy. Tables tie record fields to
 * control ids, and most loops skip controls that a template does not have. A series keeps a folder
 * in FileName, while the other two keep a file whose extension follows the format. The AVI dialog
 * also needs a movie writer, through which it lists and sets compressors.
 */
#include "capture_options.h"

#include "file_naming.h"
#include "folder_browser.h"

#include <TalMovieMaker.h>
#include <afxdlgs.h>
#include <commctrl.h>

#include <algorithm>
#include <string_view>
#include <vector>

IMPLEMENT_DYNAMIC(CCaptureOptions, CDialog)
IMPLEMENT_DYNAMIC(CSingleFrameOpts, CCaptureOptions)
IMPLEMENT_DYNAMIC(CMultipleFrameOpts, CCaptureOptions)
IMPLEMENT_DYNAMIC(CAVIOpts, CCaptureOptions)

namespace {

using Options = CaptureModeOptions;

// A duration's three edits and spins: hours, minutes, seconds.
struct DurationControls {
    // A pointer to member lets one loop show and read all three durations of any record.
    CaptureDuration Options::*field;
    // Order matters in both arrays: index 0 is hours, 1 minutes and 2 seconds, as Part expects.
    int edits[3];
    int spins[3];
};

const DurationControls kDurations[] = {
    {&Options::captEvery,
     {IDC_OPT_EVERY_HOURS, IDC_OPT_EVERY_MINUTES, IDC_OPT_EVERY_SECONDS},
     {IDC_OPT_EVERY_HOURS_SPIN, IDC_OPT_EVERY_MINUTES_SPIN, IDC_OPT_EVERY_SECONDS_SPIN}},
    {&Options::LimitTime,
     {IDC_OPT_EVENT_HOURS, IDC_OPT_EVENT_MINUTES, IDC_OPT_EVENT_SECONDS},
     {IDC_OPT_EVENT_HOURS_SPIN, IDC_OPT_EVENT_MINUTES_SPIN, IDC_OPT_EVENT_SECONDS_SPIN}},
    {&Options::TotalLimitTime,
     {IDC_OPT_TOTAL_HOURS, IDC_OPT_TOTAL_MINUTES, IDC_OPT_TOTAL_SECONDS},
     {IDC_OPT_TOTAL_HOURS_SPIN, IDC_OPT_TOTAL_MINUTES_SPIN, IDC_OPT_TOTAL_SECONDS_SPIN}},
};

// Returns a reference so that the same helper serves reading and writing. Any index other than 0
// or 1 means seconds.
WORD& Part(CaptureDuration& d, int i) {
    return i == 0 ? d.wHours : i == 1 ? d.wMinutes : d.wSeconds;
}

struct FrameLimitControls {
    DWORD Options::*field;
    int edit;
    int spin;
};

const FrameLimitControls kFrameLimits[] = {
    {&Options::LimitDisk, IDC_OPT_EVENT_FRAMES, IDC_OPT_EVENT_FRAMES_SPIN},
    {&Options::TotalLimitDisk, IDC_OPT_TOTAL_FRAMES, IDC_OPT_TOTAL_FRAMES_SPIN},
};

// Top of the spin range; the bottom, 0, stands for no limit.
constexpr int kMaxFrameLimit = 5000;

// Enabled only for capture-every events (and always in the AVI options).
const int kCaptureEveryGroup[] = {
    IDC_OPT_EVERY_HOURS,        IDC_OPT_EVERY_HOURS_SPIN,   IDC_OPT_EVERY_MINUTES,
    IDC_OPT_EVERY_MINUTES_SPIN, IDC_OPT_EVERY_SECONDS,      IDC_OPT_EVERY_SECONDS_SPIN,
    IDC_OPT_EVERY_LABEL,        IDC_OPT_EVENT_LABEL,        IDC_OPT_EVENT_HOURS,
    IDC_OPT_EVENT_HOURS_SPIN,   IDC_OPT_EVENT_MINUTES,      IDC_OPT_EVENT_MINUTES_SPIN,
    IDC_OPT_EVENT_SECONDS,      IDC_OPT_EVENT_SECONDS_SPIN, IDC_OPT_EVENT_FRAMES_LABEL,
    IDC_OPT_EVENT_FRAMES,       IDC_OPT_EVENT_FRAMES_SPIN,
};

struct CheckControl {
    DWORD Options::*field;
    int id;
};

// Everything OnInitDialog shows as a check box. The three stamps appear here but not in the list
// for OK, because OnStamp has already stored them.
const CheckControl kChecks[] = {
    {&Options::BufferFrames, IDC_OPT_BUFFER_FRAMES},
    {&Options::FreezeLive, IDC_OPT_FREEZE_LIVE},
    {&Options::InsertDate, IDC_OPT_INSERT_DATE},
    {&Options::InsertMessage, IDC_OPT_INSERT_MESSAGE},
    {&Options::InsertTimestamp, IDC_OPT_INSERT_TIMESTAMP},
    {&Options::SaveAudio, IDC_OPT_SAVE_AUDIO},
};

// What OK reads back of the check boxes (the stamps follow their clicks).
const CheckControl kCheckedAtOk[] = {
    {&Options::BufferFrames, IDC_OPT_BUFFER_FRAMES},
    {&Options::FreezeLive, IDC_OPT_FREEZE_LIVE},
    {&Options::SaveAudio, IDC_OPT_SAVE_AUDIO},
};

struct FileType {
    DWORD imageType;
    LPCWSTR extension;
    // Follows the MFC form of description, bar, pattern, closed by two bars.
    LPCWSTR filter;
};

const FileType kImageFiles[] = {
    {IMAGE_TYPE_BMP, u"bmp", u"Bitmap Files (*.bmp)|*.bmp||"},
    {IMAGE_TYPE_JPEG, u"jpg", u"JPEG Files (*.jpg)|*.jpg||"},
    {IMAGE_TYPE_TIFF, u"tif", u"TIFF Files (*.tif)|*.tif||"},
    {IMAGE_TYPE_RAW, u"raw", u"RAW Files (*.raw)|*.raw||"},
};
const FileType kAviFile = {0, u"avi", u"AVI Files (*.avi)|*.avi||"};

void CopyName(WCHAR (&field)[MAX_PATH], LPCWSTR text) {
    // Limiting the count to MAX_PATH - 1 makes a longer text end cut and terminated; without it
    // wcsncpy_s would treat the overflow as an invalid parameter.
    wcsncpy_s(field, text, MAX_PATH - 1);
}

} // namespace

// Ranges of a single id are used where a handler needs to be told which control was clicked. The
// wider ranges depend on the order of the resource ids.
BEGIN_MESSAGE_MAP(CCaptureOptions, CDialog)
ON_BN_CLICKED(IDC_OPT_BROWSE, OnBrowse)
ON_CONTROL_RANGE(BN_CLICKED, IDC_OPT_INSERT_DATE, IDC_OPT_INSERT_MESSAGE, OnStamp)
ON_CONTROL_RANGE(BN_CLICKED, IDC_OPT_INSERT_TIMESTAMP, IDC_OPT_INSERT_TIMESTAMP, OnStamp)
ON_CONTROL_RANGE(BN_CLICKED, IDC_OPT_CONTINUOUS, IDC_OPT_CONTINUOUS, OnEvent)
ON_CONTROL_RANGE(BN_CLICKED, IDC_OPT_CAPTURE_EVERY, IDC_OPT_CAPTURE_EVERY, OnEvent)
ON_CONTROL_RANGE(BN_CLICKED, IDC_OPT_APPEND_DATE, IDC_OPT_APPEND_6, OnAppendFileName)
ON_CBN_SELCHANGE(IDC_OPT_COMPRESSOR, OnCompressor)
ON_BN_CLICKED(IDC_OPT_COMPRESSOR_OPTIONS, OnCompressorOptions)
ON_CONTROL_RANGE(EN_CHANGE, IDC_OPT_EVENT_FRAMES, IDC_OPT_TOTAL_FRAMES, OnFrameLimitChange)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CCaptureOptions::CCaptureOptions(UINT nIDTemplate, const CaptureModeOptions& options, CWnd* pParent,
                                 DWORD nMovieWriter)
    : CDialog(nIDTemplate, pParent), m_Options(options), m_nTemplate(nIDTemplate),
      m_nMovieWriter(nMovieWriter) {}

// Passes 0 for the writer, which makes FillCompressors stop before any writer call.
CSingleFrameOpts::CSingleFrameOpts(const CaptureModeOptions& options, CWnd* pParent)
    : CCaptureOptions(IDD, options, pParent, 0) {}

CMultipleFrameOpts::CMultipleFrameOpts(const CaptureModeOptions& options, CWnd* pParent)
    : CCaptureOptions(IDD, options, pParent, 0) {}

CAVIOpts::CAVIOpts(const CaptureModeOptions& options, CWnd* pParent, DWORD nMovieWriter)
    : CCaptureOptions(IDD, options, pParent, nMovieWriter) {}

// --- Initialisation ---

BOOL CCaptureOptions::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_Options.FileName[0])
        CopyName(m_Options.FileName, u"untitled");
    // Done before the name is shown, so the edit already carries the extension of the current
    // format.
    ApplyExtension();
    SetDlgItemText(IDC_OPT_FILE_NAME, m_Options.FileName);
    // AppendFileName holds the control id of the chosen radio, just as OnAppendFileName stores it,
    // so it can be checked directly.
    if (Has(IDC_OPT_APPEND_DATE))
        ::CheckRadioButton(m_hWnd, IDC_OPT_APPEND_DATE, IDC_OPT_APPEND_6,
                           int(m_Options.AppendFileName));
    // An interval of zero cannot space events, so it falls back to continuous. This precedes the
    // radios and EnableCaptureEvery, which both read Event.
    if (DurationMs(m_Options.captEvery) == 0)
        m_Options.Event = CAPTURE_EVENT_CONTINUOUS;
    SetCheck(IDC_OPT_CONTINUOUS, m_Options.Event == CAPTURE_EVENT_CONTINUOUS);
    SetCheck(IDC_OPT_CAPTURE_EVERY, m_Options.Event == CAPTURE_EVENT_EVERY);
    ShowDurations();
    ShowFrameLimits();
    EnableCaptureEvery();
    for (const CheckControl& check : kChecks)
        SetCheck(check.id, m_Options.*check.field);
    SetDlgItemText(IDC_OPT_MESSAGE, m_Options.Message);
    FillPositions();
    EnableStamps();
    FillCompressors();
    return TRUE;
}

// Does nothing for a control missing from the template, so callers can pass ids that only some of
// the dialogs have.
void CCaptureOptions::Enable(int nID, BOOL bEnable) {
    if (HWND item = ::GetDlgItem(m_hWnd, nID))
        ::EnableWindow(item, bEnable);
}

void CCaptureOptions::SetCheck(int nID, DWORD bChecked) {
    if (Has(nID))
        CheckDlgButton(nID, bChecked ? BST_CHECKED : BST_UNCHECKED);
}

void CCaptureOptions::ApplyExtension() {
    // A series stores a folder in FileName, and an extension would spoil it.
    if (m_nTemplate != IDD_MULTIPLE_FRAME_OPTS)
        SetFileExtension(m_Options, m_nTemplate, m_Options.ImageType);
}

void CCaptureOptions::ShowDurations() {
    for (const DurationControls& d : kDurations) {
        for (int i = 0; i < 3; ++i) {
            if (!Has(d.edits[i]))
                continue;
            WORD value = Part(m_Options.*d.field, i);
            // Hours stop at 23, minutes and seconds at 59. The range is set first because a
            // position outside the range in force is limited to it.
            SendDlgItemMessage(d.spins[i], UDM_SETRANGE32, 0, i == 0 ? 23 : 59);
            SendDlgItemMessage(d.spins[i], UDM_SETPOS32, 0, value);
            CString text;
            // Written after the spin position so that the two-digit form stands: 5 shows as 05.
            text.Format(u"%2.2d", value);
            SetDlgItemText(d.edits[i], text);
        }
    }
}

void CCaptureOptions::ShowFrameLimits() {
    for (const FrameLimitControls& limit : kFrameLimits) {
        if (!Has(limit.spin))
            continue;
        SendDlgItemMessage(limit.spin, UDM_SETRANGE32, 0, kMaxFrameLimit);
        SendDlgItemMessage(limit.spin, UDM_SETPOS32, 0, LPARAM(m_Options.*limit.field));
        ShowUnlimited(limit.spin, limit.edit);
    }
}

// Replaces a zero in the edit by the word for no limit, judging by the spin's position rather than
// the text.
void CCaptureOptions::ShowUnlimited(int nSpin, int nBuddy) {
    if (!Has(nSpin) || SendDlgItemMessage(nSpin, UDM_GETPOS32) != 0)
        return;
    CString unlimited;
    unlimited.LoadString(IDS_UNLIMITED);
    CString shown;
    GetDlgItemText(nBuddy, shown);
    // Setting the text raises EN_CHANGE, which leads back here through OnFrameLimitChange. The
    // comparison ends that loop on the second pass.
    if (shown != unlimited) // setting it reports a change of the edit again
        SetDlgItemText(nBuddy, unlimited);
}

void CCaptureOptions::FillPositions() {
    if (!Has(IDC_OPT_POSITION))
        return;
    // Position is stored as a list index, so the string ids must stay consecutive and in the order
    // the record's values assume.
    for (UINT id = IDS_POS_TOP_LEFT; id <= IDS_POS_BOTTOM_RIGHT; ++id) {
        CString text;
        text.LoadString(id);
        SendDlgItemMessage(IDC_OPT_POSITION, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(LPCWSTR(text)));
    }
    SendDlgItemMessage(IDC_OPT_POSITION, CB_SETCURSEL, m_Options.Position);
}

// The placeholder writer's video compressors; the record's one is selected, else the first.
void CCaptureOptions::FillCompressors() {
    Enable(IDC_OPT_COMPRESSOR_OPTIONS, FALSE);
    // Without a writer there is no list; id 0 would also change the process's default.
    if (!Has(IDC_OPT_COMPRESSOR) || m_nMovieWriter == 0)
        return;
    UINT count = 0;
    UINT maxLen = 0;
    // The first call passes no buffers and only asks for the number of names and the longest
    // length; the second fills the buffers sized from them.
    if (FAILED(TalMovieMakerGetCompressors(m_nMovieWriter, nullptr, &count, &maxLen)) ||
        count == 0 || maxLen == 0)
        return;
    // One block holds all names in slots of maxLen characters: with 3 names of up to 40, the third
    // starts at character 80. The block must outlive names, which only points into it.
    std::vector<WCHAR> text(size_t(count) * maxLen);
    std::vector<WCHAR*> names(count);
    for (UINT i = 0; i < count; ++i)
        names[i] = &text[size_t(i) * maxLen];
    if (FAILED(TalMovieMakerGetCompressors(m_nMovieWriter, names.data(), &count, &maxLen)) ||
        count == 0)
        return;
    UINT selected = 0;
    for (UINT i = 0; i < count; ++i) {
        SendDlgItemMessage(IDC_OPT_COMPRESSOR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i]));
        // Zero also means that nothing has matched yet, so a record whose compressor is not
        // installed ends up with the first entry.
        if (selected == 0 && std::u16string_view(names[i]) == m_Options.CompressorName)
            selected = i;
    }
    SendDlgItemMessage(IDC_OPT_COMPRESSOR, CB_SETCURSEL, selected);
    BindCompressor(names[selected]);
}

// Makes the named compressor current in the writer and learns whether it has a settings dialog.
// The options button is enabled only if both the call succeeds and a dialog exists.
void CCaptureOptions::BindCompressor(LPCWSTR name) {
    BYTE bHasDialog = 0;
    HRESULT hr = TalMovieMakerSetCompressor(m_nMovieWriter, name, &bHasDialog);
    Enable(IDC_OPT_COMPRESSOR_OPTIONS, SUCCEEDED(hr) && bHasDialog);
}

void CCaptureOptions::EnableCaptureEvery() {
    // The AVI dialog ignores Event here and keeps the group enabled.
    BOOL bEnable =
        m_Options.Event == CAPTURE_EVENT_EVERY || m_nTemplate == IDD_AVI_OPTS ? TRUE : FALSE;
    for (int id : kCaptureEveryGroup)
        Enable(id, bEnable);
}

void CCaptureOptions::EnableStamps() {
    // A position matters as soon as any stamp is on, but the message edit only for the message
    // stamp.
    Enable(IDC_OPT_POSITION,
           m_Options.InsertDate || m_Options.InsertMessage || m_Options.InsertTimestamp);
    Enable(IDC_OPT_MESSAGE, m_Options.InsertMessage != 0);
}

// --- Handlers ---

void CCaptureOptions::OnStamp(UINT nID) {
    DWORD& field = nID == IDC_OPT_INSERT_DATE      ? m_Options.InsertDate
                   : nID == IDC_OPT_INSERT_MESSAGE ? m_Options.InsertMessage
                                                   : m_Options.InsertTimestamp;
    // The record is flipped first and the box is then set from it, so the two agree whether or not
    // the box toggles by itself.
    field = !field;
    SetCheck(nID, field);
    EnableStamps();
}

void CCaptureOptions::OnEvent(UINT nID) {
    // The radio's control id is stored as the value, so the two ids have to equal
    // CAPTURE_EVENT_CONTINUOUS and CAPTURE_EVENT_EVERY.
    m_Options.Event = nID;
    EnableCaptureEvery();
}

void CCaptureOptions::OnAppendFileName(UINT nID) {
    m_Options.AppendFileName = nID;
}

void CCaptureOptions::OnCompressor() {
    int index = int(SendDlgItemMessage(IDC_OPT_COMPRESSOR, CB_GETCURSEL));
    int length = int(SendDlgItemMessage(IDC_OPT_COMPRESSOR, CB_GETLBTEXTLEN, WPARAM(index)));
    // Both messages answer -1 on failure, for instance when nothing is selected.
    if (index < 0 || length < 0)
        return;
    // CB_GETLBTEXT takes no buffer size, so the buffer is sized from the reported length plus one
    // for the terminator.
    std::vector<WCHAR> name(size_t(length) + 1);
    SendDlgItemMessage(IDC_OPT_COMPRESSOR, CB_GETLBTEXT, WPARAM(index),
                       reinterpret_cast<LPARAM>(name.data()));
    CopyName(m_Options.CompressorName, name.data());
    BindCompressor(m_Options.CompressorName);
}

void CCaptureOptions::OnCompressorOptions() {
    TalMovieMakerShowCompressorDlg(m_nMovieWriter, m_hWnd);
}

void CCaptureOptions::OnFrameLimitChange(UINT nID) {
    // The message map covers a range of ids, and this comparison ignores those in it that are not
    // frame limit edits.
    for (const FrameLimitControls& limit : kFrameLimits)
        if (limit.edit == int(nID))
            ShowUnlimited(limit.spin, limit.edit);
}

void CCaptureOptions::OnVScroll(UINT, UINT, CScrollBar* pScrollBar) {
    // Scrolling without a control yields id 0, which matches no spin and goes on to the default
    // handling.
    int id = pScrollBar ? pScrollBar->GetDlgCtrlID() : 0;
    for (const FrameLimitControls& limit : kFrameLimits)
        if (limit.spin == id)
            ShowUnlimited(limit.spin, limit.edit);
    Default();
}

void CCaptureOptions::OnBrowse() {
    if (m_nTemplate == IDD_MULTIPLE_FRAME_OPTS)
        BrowseFolder();
    else
        BrowseFile();
    SetDlgItemText(IDC_OPT_FILE_NAME, m_Options.FileName);
}

void CCaptureOptions::BrowseFile() {
    // The proposed name gets the right extension first, so it agrees with the filter of the
    // dialog.
    ApplyExtension();
    const FileType* type = &kAviFile;
    if (m_nTemplate != IDD_AVI_OPTS) {
        // An unknown image type keeps this first entry, the bitmap one.
        type = &kImageFiles[0];
        for (const FileType& image : kImageFiles)
            if (image.imageType == m_Options.ImageType)
                type = &image;
    }
    // FALSE selects a save dialog, which asks before an existing file is chosen.
    CFileDialog dialog(FALSE, type->extension, m_Options.FileName,
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, type->filter, this);
    if (dialog.DoModal() == IDOK)
        CopyName(m_Options.FileName, dialog.GetPathName());
}

void CCaptureOptions::BrowseFolder() {
    CString folder;
    if (BrowseForFolder(m_hWnd, folder))
        CopyName(m_Options.FileName, folder);
}

// --- OK ---

void CCaptureOptions::ReadControls() {
    int position =
        Has(IDC_OPT_POSITION) ? int(SendDlgItemMessage(IDC_OPT_POSITION, CB_GETCURSEL)) : CB_ERR;
    // With no control or no selection the record keeps its earlier position.
    if (position != CB_ERR)
        m_Options.Position = DWORD(position);
    if (Has(IDC_OPT_MESSAGE))
        ::GetDlgItemTextW(m_hWnd, IDC_OPT_MESSAGE, m_Options.Message, MAX_PATH);
    for (const DurationControls& d : kDurations) {
        for (int i = 0; i < 3; ++i) {
            if (!Has(d.edits[i]))
                continue;
            CString text;
            GetDlgItemText(d.edits[i], text);
            // Text that does not start with a number counts as 0.
            Part(m_Options.*d.field, i) = WORD(_wtoi(text));
        }
    }
    for (const FrameLimitControls& limit : kFrameLimits) {
        if (!Has(limit.edit))
            continue;
        CString text;
        GetDlgItemText(limit.edit, text);
        // The word for no limit is not a number, so it reads back as 0, which is how the record
        // stores no limit. That word must therefore never begin with a digit.
        m_Options.*limit.field = DWORD(_wtoi(text));
    }
    // Repeats the rule of OnInitDialog for the values just read: 0:00:00 makes the capture
    // continuous, while 0:01:30 is 90000 ms and leaves Event alone.
    if (DurationMs(m_Options.captEvery) == 0)
        m_Options.Event = CAPTURE_EVENT_CONTINUOUS;
}

void CCaptureOptions::OnOK() {
    ReadControls();
    ::GetDlgItemTextW(m_hWnd, IDC_OPT_FILE_NAME, m_Options.FileName, MAX_PATH);
    // Returning without calling the base class keeps the dialog open so that a name can be
    // entered.
    if (!m_Options.FileName[0]) {
        AfxMessageBox(IDS_EMPTY_FILE_NAME);
        return;
    }
    // Runs on the name just read, since the user may have typed one with another extension or
    // none.
    ApplyExtension();
    // Boxes missing from this template leave their fields as they were.
    for (const CheckControl& check : kCheckedAtOk)
        if (Has(check.id))
            m_Options.*check.field = IsDlgButtonChecked(check.id) == BST_CHECKED;
    // Closes the dialog with IDOK, so it comes after every field has been stored.
    CDialog::OnOK();
}

/*
 * Shows the driver's log settings in a dialog and applies the edited ones. Opening it reads the
 * registry into m_values and then fills the controls. Apply goes the other way: the controls are
 * checked and copied to m_values, the values are written to the registry, and the driver is told
 * to load them. The grabber handle opened at the start is needed only for that load and for
 * flushing; without it the dialog still edits the registry.
 */
#include "keldrum_dlg.h"

#include "driver_parameters.h"

#include <cstdint>
#include <iterator>

namespace {

struct Category {
    int id;
    DWORD bit;
};

// The category boxes and the LogLevel bit each stands for.
constexpr Category kCategories[] = {
    {IDC_LOG_INFO, 0x1},         {IDC_LOG_WARNINGS, 0x10000}, {IDC_LOG_ERRORS, 0x20000},
    {IDC_LOG_UART, 0x20},        {IDC_LOG_DMA, 0x10},         {IDC_LOG_CSC, 0x40},
    {IDC_LOG_STATISTIC, 0x200},  {IDC_LOG_SDI, 0x400},        {IDC_LOG_I2C, 0x800},
    {IDC_LOG_REGISTERS, 0x1000},
};

// Enabled only while "Logging" is checked.
constexpr int kLogControls[] = {
    IDC_LOG_OUTPUT,    IDC_LOG_OUTPUT_LABEL, IDC_LOG_EVENTS, IDC_LOG_INFO,
    IDC_LOG_WARNINGS,  IDC_LOG_ERRORS,       IDC_LOG_UART,   IDC_LOG_DMA,
    IDC_LOG_CSC,       IDC_LOG_STATISTIC,    IDC_LOG_SDI,    IDC_LOG_I2C,
    IDC_LOG_REGISTERS, IDC_BUFF_SIZE_LABEL,  IDC_BUFF_SIZE,  IDC_FLUSH_BUFFER,
    IDC_DELETE_OLD,
};

// The combo box's items, LogOutput 1, 2 and 3.
constexpr LPCWSTR kLogOutputs[] = {u"Debug Console", u"File", u"Memory buffer"};

} // namespace

BEGIN_MESSAGE_MAP(CKeldrumDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_LOGGING, OnLogging)
ON_BN_CLICKED(IDC_APPLY, OnApply)
ON_BN_CLICKED(IDC_FLUSH_BUFFER, OnFlushBuffer)
END_MESSAGE_MAP()

CKeldrumDlg::CKeldrumDlg(CWnd* pParent) : CDialog(IDD, pParent) {
    m_hIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CKeldrumDlg::~CKeldrumDlg() {
    ORVSDI_Done(m_hGrabber);
    m_hGrabber = nullptr;
}

void CKeldrumDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LOG_OUTPUT, m_LogOutput);
}

BOOL CKeldrumDlg::OnInitDialog() {
    // The base call runs DoDataExchange(), which attaches m_LogOutput; the combo box cannot be
    // filled before that.
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    m_hGrabber = ORVSDI_Init();
    if (!m_hGrabber)
        ShowError(u"Velmora card not found!!!");

    ReadValues();
    // The items must exist before ValuesToControls() can select one.
    for (LPCWSTR item : kLogOutputs)
        m_LogOutput.AddString(item);
    ValuesToControls();
    // Depends on the state of the "Logging" box, so it follows ValuesToControls().
    EnableLogControls();
    return TRUE;
}

void CKeldrumDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Centres the icon in the client area of the minimised window.
    const int x = (client.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

HCURSOR CKeldrumDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

void CKeldrumDlg::OnLogging() {
    EnableLogControls();
}

void CKeldrumDlg::OnApply() {
    if (!ControlsToValues())
        return;
    // The registry is written first, since the driver is then asked to reload from it. The reload
    // is requested even if some values could not be written.
    WriteValues();
    if (m_hGrabber)
        ShowSdkError(noexp_ORVSDI_LoadLogOptions(m_hGrabber));
}

void CKeldrumDlg::OnFlushBuffer() {
    if (m_hGrabber)
        ShowSdkError(noexp_ORVSDI_FlushLog(m_hGrabber));
}

void CKeldrumDlg::ReadValues() {
    m_values = read_driver_log_values();
}

void CKeldrumDlg::ValuesToControls() {
    CheckDlgButton(IDC_LOGGING, m_values.LogEnabled ? BST_CHECKED : BST_UNCHECKED);
    for (const Category& category : kCategories)
        CheckDlgButton(category.id,
                       (m_values.LogLevel & category.bit) ? BST_CHECKED : BST_UNCHECKED);
    // A value outside 1-3 selects nothing (CB_ERR); any DWORD, 0x80000000 too, is a valid input.
    const int64_t item = int64_t(m_values.LogOutput) - 1;
    m_LogOutput.SetCurSel(item >= 0 && item < int64_t(std::size(kLogOutputs)) ? int(item) : -1);
    CString kb;
    // Whole kilobytes only: 9215 bytes show as 8, and Apply then writes 8192.
    kb.Format(u"%i", int(m_values.BuffSize >> 10));
    SetDlgItemText(IDC_BUFF_SIZE, kb);
    CheckDlgButton(IDC_DELETE_OLD, m_values.DeleteOld ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CKeldrumDlg::ControlsToValues() {
    // Works on a copy, so that a refusal further down leaves m_values untouched. Starting from the
    // old values also keeps LogLevel bits that have no box: 0x20081 keeps its 0x80 whatever is
    // ticked.
    DriverLogValues values = m_values;
    values.LogEnabled = IsDlgButtonChecked(IDC_LOGGING) == BST_CHECKED;
    for (const Category& category : kCategories) {
        if (IsDlgButtonChecked(category.id) == BST_CHECKED)
            values.LogLevel |= category.bit;
        else
            values.LogLevel &= ~category.bit;
    }
    const int selected = m_LogOutput.GetCurSel();
    // The second item, "File", has index 1 and gives LogOutput 2; no selection gives 0.
    values.LogOutput = selected == CB_ERR ? 0 : DWORD(selected + 1);

    CString kb;
    GetDlgItemText(IDC_BUFF_SIZE, kb);
    const std::optional<DWORD> buff_size = buff_size_from_text(kb.GetString());
    if (!buff_size) {
        RefuseControl(IDC_BUFF_SIZE, u"Buffer size must be 0 to 4194303 kB");
        return FALSE;
    }
    values.BuffSize = *buff_size;
    // The driver's log does not start without an output type.
    if (values.LogEnabled && values.LogOutput == 0) {
        RefuseControl(IDC_LOG_OUTPUT, u"Choose a log output type");
        return FALSE;
    }
    values.DeleteOld = IsDlgButtonChecked(IDC_DELETE_OLD) == BST_CHECKED;
    values.IgnoreCL_RTS_0 = 0;
    values.IgnoreCL_RTS_1 = 0;
    m_values = values;
    return TRUE;
}

void CKeldrumDlg::WriteValues() {
    const std::vector<const WCHAR*> failed = write_driver_log_values(m_values);
    if (failed.empty())
        return;
    // Joins the names so that several failures make a single box.
    CString names;
    for (const WCHAR* name : failed) {
        if (!names.IsEmpty())
            names += u", ";
        names += name;
    }
    CString text;
    text.Format(u"Can't write registry values: %s", names.GetString());
    ShowError(text);
}

void CKeldrumDlg::EnableLogControls() {
    // Called at the start and on each click on "Logging". An id added to kLogControls must exist
    // in the dialog, as the result of GetDlgItem() is used directly.
    const BOOL enable = IsDlgButtonChecked(IDC_LOGGING) == BST_CHECKED;
    for (int id : kLogControls)
        GetDlgItem(id)->EnableWindow(enable);
}

void CKeldrumDlg::ShowError(LPCWSTR text) {
    ::MessageBoxW(m_hWnd, text, u"ERROR", MB_OK | MB_ICONERROR);
}

void CKeldrumDlg::ShowSdkError(BYTE status) {
    if (status == ORVSDI_STATUS_OK)
        return;
    CString text;
    text.Format(u"Torvane error, code=%i", int(status));
    ShowError(text);
}

void CKeldrumDlg::RefuseControl(int id, LPCWSTR text) {
    ShowError(text);
    // WM_NEXTDLGCTL with TRUE takes a window handle and lets the dialog manager move the focus,
    // which SetFocus alone would do without updating the default button.
    SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(id)->m_hWnd), TRUE);
}

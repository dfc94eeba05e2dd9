// CRegTab: the row table, reading and writing the registers, and keeping a row's value edit,
// field edits and bit boxes in step while the user edits one of them.
#include "reg_tab.h"

#include "panels/card_tester_dlg.h"
#include "reg_value.h"

#include "velm_regs.h"

IMPLEMENT_DYNAMIC(CRegTab, CDialog)

BEGIN_MESSAGE_MAP(CRegTab, CDialog)
ON_CONTROL_RANGE(BN_CLICKED, IDC_REG_READ, IDC_REG_READ + IDC_REG_ROWS_LAST, OnReadButton)
ON_CONTROL_RANGE(BN_CLICKED, IDC_REG_WRITE, IDC_REG_WRITE + IDC_REG_ROWS_LAST, OnWriteButton)
ON_BN_CLICKED(IDC_REG_READ_ALL, OnReadAllButton)
ON_CONTROL_RANGE(EN_CHANGE, IDC_REG_VALUE, IDC_REG_VALUE + IDC_REG_ROWS_LAST, OnValueChange)
ON_CONTROL_RANGE(EN_CHANGE, IDC_REG_FIELD_FIRST, IDC_REG_FIELD_LAST, OnFieldChange)
ON_CONTROL_RANGE(BN_CLICKED, IDC_REG_BITS_A, IDC_REG_BITS_A + IDC_REG_BITS_SPAN, OnBitClick)
ON_CONTROL_RANGE(BN_CLICKED, IDC_REG_BITS_B, IDC_REG_BITS_B + IDC_REG_BITS_SPAN, OnBitClick)
ON_CONTROL_RANGE(BN_CLICKED, IDC_REG_BITS_C, IDC_REG_BITS_C + IDC_REG_BITS_SPAN, OnBitClick)
ON_CONTROL_RANGE(BN_CLICKED, IDC_REG_BITS_D, IDC_REG_BITS_D + IDC_REG_BITS_SPAN, OnBitClick)
END_MESSAGE_MAP()

namespace {

// A read of this register takes the UART's received byte: only its own button reads it.
bool ReadTakesData(ULONGLONG nOffset) {
    return nOffset == REG_UART_DATA;
}

} // namespace

// The exceptions are cleared after the range is filled, so they also remove boxes set by an
// earlier call on the row. Bits(IDC_REG_BITS_A, 1, 14, {7, 8}) leaves ids 4001 to 4006 and 4009 to
// 4014. nLast must stay below REG_TAB_BITS, the size of the array.
CRegRow& CRegRow::Bits(UINT nBaseID, UINT nFirst, UINT nLast, std::initializer_list<UINT> except) {
    for (UINT bit = nFirst; bit <= nLast; ++bit)
        m_Entry.nBitBoxID[bit] = nBaseID + bit;
    for (UINT bit : except)
        m_Entry.nBitBoxID[bit] = 0;
    return *this;
}

// Appends at the first entry whose edit id is 0. Fields has one entry more than
// REG_TAB_MAX_FIELDS, so a full list still ends with a zero id, which the loops over the fields
// rely on.
CRegRow& CRegRow::Field(UINT nEditID, UINT nFirst, UINT nLast, LPCTSTR pszFormat) {
    int n = 0;
    while (m_Entry.Fields[n].nEditID)
        ++n;
    ASSERT(n < REG_TAB_MAX_FIELDS);
    m_Entry.Fields[n] = {nEditID, nFirst, nLast, pszFormat};
    return *this;
}

CRegRow& CRegRow::Bytes(UINT nFirstEditID, UINT nFirstBit, UINT nCount, LPCTSTR pszFormat) {
    for (UINT i = 0; i < nCount; ++i)
        Field(nFirstEditID + i, nFirstBit + 8 * i, nFirstBit + 8 * i + 7, pszFormat);
    return *this;
}

// The zero button id does two jobs: CreateRow makes no write button and OnWriteButton refuses the
// row. The label is kept as a pointer, so its text must outlive the page, as a literal does.
CRegRow& CRegRow::ReadOnly(BYTE nSelect, LPCTSTR pszLabel) {
    m_Entry.nWriteButtonID = 0;
    m_Entry.nWindowSelect = nSelect;
    m_Entry.pszLabel = pszLabel;
    return *this;
}

CRegTab::CRegTab(UINT nIDTemplate, CCardTesterDlg* pTester)
    : CDialog(nIDTemplate), m_pTester(pTester), m_nTemplate(nIDTemplate) {}

BOOL CRegTab::Create(CWnd* pParent) {
    // Creating the dialog runs OnInitDialog, which builds the controls from the table, so the rows
    // must have been added by then; the page constructors do that.
    return CDialog::Create(m_nTemplate, pParent);
}

// The returned CRegRow refers to the entry inside m_Regs, so chained calls fill the table
// directly. Control ids follow the row number: row 3 gets value edit 2023, read button 2123 and
// write button 2223.
CRegRow CRegTab::AddRow(ULONGLONG nOffset) {
    int n = RowCount();
    ASSERT(n < REG_TAB_MAX_ROWS);
    REG_TAB_ENTRY& entry = m_Regs[n];
    entry = REG_TAB_ENTRY{};
    entry.nOffset = nOffset;
    entry.nValueEditID = IDC_REG_VALUE + UINT(n);
    entry.nReadButtonID = IDC_REG_READ + UINT(n);
    entry.nWriteButtonID = IDC_REG_WRITE + UINT(n);
    return CRegRow(entry);
}

// Rows are counted up to the first entry without a value edit id, so the table must be filled
// without gaps.
int CRegTab::RowCount() const {
    int n = 0;
    while (n < REG_TAB_MAX_ROWS && m_Regs[n].nValueEditID)
        ++n;
    return n;
}

ORVSDI_HGRABBER CRegTab::Grabber() {
    // Only a successful lookup is kept; while the main window is absent or is no CTesterHost, the
    // next call tries again and the caller gets a null handle.
    if (!m_pMainWnd)
        m_pMainWnd = dynamic_cast<CTesterHost*>(AfxGetMainWnd());
    return m_pMainWnd ? m_pMainWnd->TesterGrabber() : nullptr;
}

BYTE CRegTab::WindowOf(const REG_TAB_ENTRY& row) const {
    // A const method cannot fill the cache that Grabber keeps, so the host is looked up here until
    // Grabber has stored it.
    CTesterHost* host = m_pMainWnd ? m_pMainWnd : dynamic_cast<CTesterHost*>(AfxGetMainWnd());
    UINT channel = host ? host->TesterChannel() : 0;
    return 2 * channel + row.nWindowSelect != 0 ? 1 : 0;
}

void CRegTab::ReportError(const CString& text) {
    if (m_pTester)
        m_pTester->OnRegisterError();
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

// Updates the stored values only; the caller shows them with ShowRegisters. ALL_ROWS includes
// REG_UART_DATA, which ReadAll skips. An empty table gives last = -1, so nothing is read and the
// result is TRUE.
BOOL CRegTab::ReadRegisters(int nRow) {
    int first = nRow == ALL_ROWS ? 0 : nRow;
    int last = nRow == ALL_ROWS ? RowCount() - 1 : nRow;
    for (int n = first; n <= last; ++n) {
        REG_TAB_ENTRY& row = m_Regs[n];
        ULONGLONG value = 0;
        // The value is read into a local, so a failed row keeps its previous nValue while the rows
        // before it keep their new ones.
        if (noexp_ORVSDI_ReadConf(Grabber(), WindowOf(row), row.nOffset, &value) !=
            ORVSDI_STATUS_OK) {
            CString text;
            text.Format(u"ERROR!!! Can not read address 0x%08X", unsigned(row.nOffset));
            ReportError(text);
            return FALSE;
        }
        row.nValue = value;
    }
    return TRUE;
}

// What is written is the text of the value edit, not nValue, and nValue stays as last read. Field
// and bit edits reach the register only because their handlers first put the result into the value
// edit.
BOOL CRegTab::WriteRegisters(int nRow) {
    const REG_TAB_ENTRY& row = m_Regs[nRow];
    CString edit;
    GetDlgItemText(int(row.nValueEditID), edit);
    ULONGLONG value;
    CString text;
    if (!ParseRegisterValue(edit, value)) {
        text.Format(u"ERROR!!! \"%s\" is not a number: nothing was written to address 0x%08X",
                    LPCTSTR(edit), unsigned(row.nOffset));
        ReportError(text);
        return FALSE;
    }
    if (noexp_ORVSDI_WriteConf(Grabber(), WindowOf(row), row.nOffset, value) != ORVSDI_STATUS_OK) {
        text.Format(u"ERROR!!! Can not write value 0x%016I64X to address 0x%08X", value,
                    unsigned(row.nOffset));
        ReportError(text);
        return FALSE;
    }
    return TRUE;
}

// Going row by row lets the UART data row be skipped and ends at the first failure, so one error
// box appears at most. The display is refreshed even then: rows not read show their older stored
// values, and text typed but not written is replaced.
BOOL CRegTab::ReadAll() {
    BOOL ok = TRUE;
    for (int n = 0; ok && n < RowCount(); ++n) {
        if (!ReadTakesData(m_Regs[n].nOffset))
            ok = ReadRegisters(n);
    }
    ShowRegisters();
    return ok;
}

void CRegTab::ShowRegisters(int nRow) {
    if (!m_pTester || !m_bReady || !m_hWnd)
        return;
    int first = nRow == ALL_ROWS ? 0 : nRow;
    int last = nRow == ALL_ROWS ? RowCount() - 1 : nRow;
    for (int n = first; n <= last; ++n) {
        const REG_TAB_ENTRY& row = m_Regs[n];
        ShowValue(row, row.nValue);
        ShowFields(row, row.nValue);
        ShowBits(row, row.nValue);
    }
}

// Setting an edit's text sends EN_CHANGE before the call returns; with the flag down,
// OnValueChange and OnFieldChange ignore it instead of answering each other. The flag is set to
// TRUE afterwards, not restored, so a caller cannot hold it down across this call.
void CRegTab::SetControlText(UINT nID, const CString& text) {
    m_bReady = FALSE;
    SetDlgItemText(int(nID), text);
    m_bReady = TRUE;
}

void CRegTab::ShowValue(const REG_TAB_ENTRY& row, ULONGLONG value) {
    CString text;
    text.Format(u"0x%016I64X", value);
    SetControlText(row.nValueEditID, text);
}

// nOnlyBit >= 0: only the fields holding that bit.
void CRegTab::ShowFields(const REG_TAB_ENTRY& row, ULONGLONG value, int nOnlyBit) {
    for (const REG_TAB_FIELD* f = row.Fields; f->nEditID; ++f) {
        // A click on bit 5 of REG_VIDEO_PARAMS rewrites no field, as its only field covers bits 0
        // to 2; a click on bit 2 rewrites that one.
        if (nOnlyBit >= 0 && (UINT(nOnlyBit) < f->nFirst || UINT(nOnlyBit) > f->nLast))
            continue;
        CString text;
        text.Format(f->pszFormat, unsigned(velm_field_get(value, f->nFirst, f->nLast)));
        SetControlText(f->nEditID, text);
    }
}

void CRegTab::ShowBits(const REG_TAB_ENTRY& row, ULONGLONG value) {
    m_bReady = FALSE;
    for (UINT bit = 0; bit < REG_TAB_BITS; ++bit) {
        if (row.nBitBoxID[bit])
            CheckDlgButton(int(row.nBitBoxID[bit]), (value & velm_bit(bit)) ? BST_CHECKED : 0);
    }
    m_bReady = TRUE;
}

int CRegTab::RowOfControl(UINT nID, UINT nFirstID) const {
    // The subtraction is signed so that an id below nFirstID gives a negative number, not a huge
    // one. Id 2123 with first id 2120 is row 3.
    int n = int(nID) - int(nFirstID);
    return n >= 0 && n < RowCount() ? n : -1;
}

ULONGLONG CRegTab::EditValue(UINT nID) const {
    CString text;
    GetDlgItemText(int(nID), text);
    return RegisterValueOf(text);
}

void CRegTab::OnReadButton(UINT nID) {
    int n = RowOfControl(nID, IDC_REG_READ);
    if (n < 0)
        return;
    CCardTesterDlg::CBusy busy(m_pTester);
    // After a failed read the controls keep what they showed, including text the user has typed.
    if (ReadRegisters(n))
        ShowRegisters(n);
}

void CRegTab::OnWriteButton(UINT nID) {
    int n = RowOfControl(nID, IDC_REG_WRITE);
    if (n < 0 || !m_Regs[n].nWriteButtonID)
        return;
    CCardTesterDlg::CBusy busy(m_pTester);
    WriteRegisters(n);
}

void CRegTab::OnReadAllButton() {
    CCardTesterDlg::CBusy busy(m_pTester);
    ReadAll();
}

void CRegTab::OnValueChange(UINT nID) {
    int n = RowOfControl(nID, IDC_REG_VALUE);
    if (!m_bReady || n < 0)
        return;
    // The value edit itself is not rewritten, so the user's text and caret stay put; text without
    // a number counts as 0 in the fields and boxes.
    ULONGLONG value = EditValue(nID);
    ShowFields(m_Regs[n], value);
    ShowBits(m_Regs[n], value);
}

// Searches the table for the field with this edit id and stops at the first match, so an id may
// serve one field per page.
void CRegTab::OnFieldChange(UINT nID) {
    if (!m_bReady)
        return;
    for (int n = 0; n < RowCount(); ++n) {
        const REG_TAB_ENTRY& row = m_Regs[n];
        for (const REG_TAB_FIELD* f = row.Fields; f->nEditID; ++f) {
            if (f->nEditID != nID)
                continue;
            // The base is the value edit's current text, not nValue, so earlier unwritten changes
            // in the row survive. The field edits are not refreshed, which keeps the one being
            // typed in from being reformatted.
            ULONGLONG value =
                velm_field_set(EditValue(row.nValueEditID), f->nFirst, f->nLast, EditValue(nID));
            ShowValue(row, value);
            ShowBits(row, value);
            return;
        }
    }
}

void CRegTab::OnBitClick(UINT nID) {
    if (!m_bReady)
        return;
    for (int n = 0; n < RowCount(); ++n) {
        const REG_TAB_ENTRY& row = m_Regs[n];
        for (UINT bit = 0; bit < REG_TAB_BITS; ++bit) {
            if (row.nBitBoxID[bit] != nID)
                continue;
            ULONGLONG value = EditValue(row.nValueEditID);
            // An automatic check box has already changed state when BN_CLICKED arrives, so this is
            // the new state: checking bit 4 turns 0x01 into 0x11.
            if (IsDlgButtonChecked(int(nID)))
                value |= velm_bit(bit);
            else
                value &= ~velm_bit(bit);
            ShowValue(row, value);
            ShowFields(row, value, int(bit));
            return;
        }
    }
}

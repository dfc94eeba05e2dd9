// The "SDI Chip" page's I2C operations box: a receiver register read into, or written from, the
// value edit. The receiver belongs to the board: the calls address port 0.
#include "panels/card_tester_dlg.h"
#include "reg_pages.h"
#include "reg_value.h"

BEGIN_MESSAGE_MAP(CRegI2CTab, CRegTab)
ON_BN_CLICKED(IDC_I2C_READ, OnI2CRead)
ON_BN_CLICKED(IDC_I2C_WRITE, OnI2CWrite)
END_MESSAGE_MAP()

namespace {

constexpr BYTE kReceiverPort = 0;

} // namespace

// Lays the box out downwards from y and returns where the next one may start: for y = 100 the
// frame covers 100 to 132 and the result is 136, a gap of 4. Only the edits and buttons get ids,
// as the labels are not addressed later.
int CRegI2CTab::CreateExtraControls(int y) {
    AddControl(u"BUTTON", u"I2C Operations", BS_GROUPBOX, 4, y, 300, 32);
    AddControl(u"STATIC", u"Address:", SS_LEFT, 10, y + 15, 32, 8);
    AddControl(u"EDIT", u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 44, y + 13, 50, 12,
               IDC_I2C_ADDRESS);
    AddControl(u"STATIC", u"Value:", SS_LEFT, 100, y + 15, 26, 8);
    AddControl(u"EDIT", u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 128, y + 13, 50, 12,
               IDC_I2C_VALUE);
    AddControl(u"BUTTON", u"Read value", BS_PUSHBUTTON | WS_TABSTOP, 186, y + 12, 52, 14,
               IDC_I2C_READ);
    AddControl(u"BUTTON", u"Write value", BS_PUSHBUTTON | WS_TABSTOP, 244, y + 12, 52, 14,
               IDC_I2C_WRITE);
    return y + 36;
}

namespace {

WORD DlgItemWord(const CWnd& page, int nID) {
    CString text;
    page.GetDlgItemText(nID, text);
    // Registers and values are 16 bits wide, so higher bits are cut off: a parsed 0x12345 becomes
    // 0x2345.
    return WORD(int(RegisterValueOf(text)));
}

} // namespace

void CRegI2CTab::OnI2CRead() {
    // The object lives until the handler returns, so the busy state also covers the error report.
    CCardTesterDlg::CBusy busy(m_pTester);
    WORD address = DlgItemWord(*this, IDC_I2C_ADDRESS);
    WORD value = 0;
    CString text;
    // On failure the value edit keeps its former text.
    if (noexp_ORVSDI_ReadI2C(Grabber(), kReceiverPort, address, &value) != ORVSDI_STATUS_OK) {
        text.Format(u"ERROR!!! Can not read I2C address 0x%04X", unsigned(address));
        ReportError(text);
        return;
    }
    // Goes into the same edit that OnI2CWrite reads, so a value can be read, changed and written
    // back.
    text.Format(u"0x%04X", unsigned(value));
    SetDlgItemText(IDC_I2C_VALUE, text);
}

void CRegI2CTab::OnI2CWrite() {
    CCardTesterDlg::CBusy busy(m_pTester);
    WORD address = DlgItemWord(*this, IDC_I2C_ADDRESS);
    WORD value = DlgItemWord(*this, IDC_I2C_VALUE);
    if (noexp_ORVSDI_WriteI2C(Grabber(), kReceiverPort, address, value) != ORVSDI_STATUS_OK) {
        CString text;
        // Shows the words actually sent, after the cut to 16 bits, which may differ from the typed
        // text.
        text.Format(u"ERROR!!! Can not write value 0x%04X to I2C address 0x%04X", unsigned(value),
                    unsigned(address));
        ReportError(text);
    }
}

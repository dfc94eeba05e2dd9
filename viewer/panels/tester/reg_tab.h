// CRegTab: one page of the register tester. A table of up to nine register rows, each a 64-bit
// value with its bit boxes and field edits, read and written through the SDK's tester calls on
// the main window's grabber. The page's controls are made from the table in OnInitDialog.
#pragma once

#include "tester_host.h"
#include "tester_resource.h"

#include <afxwin.h>

#include <initializer_list>

class CCardTesterDlg;

// One field edit of a row: bits nFirst to nLast shown with pszFormat.
struct REG_TAB_FIELD {
    UINT nEditID; // 0 ends the list
    UINT nFirst;
    UINT nLast;
    LPCTSTR pszFormat;
};

enum { REG_TAB_MAX_ROWS = 9, REG_TAB_MAX_FIELDS = 20, REG_TAB_BITS = 64 };

// One register row.
struct REG_TAB_ENTRY {
    ULONGLONG nOffset;
    UINT nValueEditID;            // IDC_REG_VALUE + row; 0 ends the table
    UINT nBitBoxID[REG_TAB_BITS]; // 0: the bit has no box
    UINT nWriteButtonID;          // 0: a read-only row
    UINT nReadButtonID;
    BYTE nWindowSelect; // see CRegTab::WindowOf
    ULONGLONG nValue;   // the last value read
    REG_TAB_FIELD Fields[REG_TAB_MAX_FIELDS + 1];
    LPCTSTR pszLabel; // shown before the value edit, or nullptr
};

// Fills one REG_TAB_ENTRY for a page constructor.
class CRegRow {
public:
    explicit CRegRow(REG_TAB_ENTRY& entry) : m_Entry(entry) {}
    // Boxes nBaseID + k for the bits nFirst to nLast, except those listed.
    CRegRow& Bits(UINT nBaseID, UINT nFirst, UINT nLast, std::initializer_list<UINT> except = {});
    CRegRow& Field(UINT nEditID, UINT nFirst, UINT nLast, LPCTSTR pszFormat);
    // nCount fields of eight bits from nFirstBit, with consecutive edit ids.
    CRegRow& Bytes(UINT nFirstEditID, UINT nFirstBit, UINT nCount, LPCTSTR pszFormat);
    // No write button; the row reads window select nSelect and shows pszLabel.
    CRegRow& ReadOnly(BYTE nSelect, LPCTSTR pszLabel);

private:
    REG_TAB_ENTRY& m_Entry;
};

// Field display formats.
inline constexpr LPCTSTR kHex2 = u"0x%02X";
inline constexpr LPCTSTR kHex4 = u"0x%04X";
inline constexpr LPCTSTR kHex6 = u"0x%06X";
inline constexpr LPCTSTR kHex8 = u"0x%08X";

// CDialog's Create is hidden on purpose: a page is made from its own template only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class CRegTab : public CDialog {
    DECLARE_DYNAMIC(CRegTab)
public:
    static constexpr int ALL_ROWS = -1;

    ~CRegTab() override = default;

    // The page as a child of pParent (the tester's tab control).
    BOOL Create(CWnd* pParent);

    // Reads one row, or every row in table order; at a failure shows its box and stops there.
    BOOL ReadRegisters(int nRow = ALL_ROWS);
    // Writes the row's value edit to its register; nothing is written when it holds no number.
    BOOL WriteRegisters(int nRow);
    // Reads every row (but those whose read takes data) and shows them all.
    BOOL ReadAll();
    // The stored values into the controls, while the page is ready.
    void ShowRegisters(int nRow = ALL_ROWS);

    int RowCount() const;
    const REG_TAB_ENTRY& Row(int nRow) const { return m_Regs[nRow]; }
    // The register window a row addresses.
    BYTE WindowOf(const REG_TAB_ENTRY& row) const;

    // 0 while the page writes its own controls, so that their change handlers ignore it.
    BOOL m_bReady = TRUE;

protected:
    CRegTab(UINT nIDTemplate, CCardTesterDlg* pTester);

    // A new row at the end of the table.
    CRegRow AddRow(ULONGLONG nOffset);
    ORVSDI_HGRABBER Grabber();
    // Tells the tester, then shows the error box.
    void ReportError(const CString& text);

    BOOL OnInitDialog() override;
    // Controls a page adds below its rows; returns the next free y in dialog units.
    virtual int CreateExtraControls(int y) { return y; }
    // Enter and Escape leave the page alone.
    void OnOK() override {}
    void OnCancel() override {}

    // Control creation in dialog units, with the page's font.
    HWND AddControl(LPCTSTR lpszClass, LPCTSTR lpszText, DWORD dwStyle, int x, int y, int cx,
                    int cy, UINT nID = 0xFFFF);

    afx_msg void OnReadButton(UINT nID);
    afx_msg void OnWriteButton(UINT nID);
    afx_msg void OnReadAllButton();
    afx_msg void OnValueChange(UINT nID);
    afx_msg void OnFieldChange(UINT nID);
    afx_msg void OnBitClick(UINT nID);
    DECLARE_MESSAGE_MAP()

    CCardTesterDlg* m_pTester;

private:
    int CreateRow(const REG_TAB_ENTRY& row, int y);
    int CreateFields(const REG_TAB_ENTRY& row, int x, int y);
    int CreateBitBoxes(const REG_TAB_ENTRY& row, int y);
    void SetControlText(UINT nID, const CString& text);
    void ShowFields(const REG_TAB_ENTRY& row, ULONGLONG value, int nOnlyBit = -1);
    void ShowBits(const REG_TAB_ENTRY& row, ULONGLONG value);
    void ShowValue(const REG_TAB_ENTRY& row, ULONGLONG value);
    int RowOfControl(UINT nID, UINT nFirstID) const;
    ULONGLONG EditValue(UINT nID) const;

    UINT m_nTemplate;
    REG_TAB_ENTRY m_Regs[REG_TAB_MAX_ROWS + 1] = {};
    CTesterHost* m_pMainWnd = nullptr;
};

#pragma GCC diagnostic pop

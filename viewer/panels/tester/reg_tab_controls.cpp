// CRegTab's controls, made from the row table: per row a group box titled with the register's
// name and offset, the value edit, the read and write buttons, the field edits with their labels
// and the bit boxes; the page's "Read all registers" button; the page sized to hold them.
#include "reg_tab.h"

#include "velm_regs.h"

#include <algorithm>

namespace {

// Layout in dialog units.
constexpr int kPageWidth = 600;
constexpr int kLeft = 10;
constexpr int kRight = kPageWidth - 10;
constexpr int kLineStep = 16;
constexpr int kBitStep = 11;
constexpr int kFieldEditWidth = 48;

// Roughly the width of a text in the dialog's font.
int TextWidth(const CString& text) {
    return text.GetLength() * 9 / 2 + 2;
}

const VELM_REG_INFO* InfoOf(const REG_TAB_ENTRY& row) {
    return velm_register_info(unsigned(row.nOffset));
}

CString BitLabel(const REG_TAB_ENTRY& row, UINT bit) {
    CString label;
    label.Format(u"bit %u", bit);
    if (const VELM_REG_INFO* info = InfoOf(row)) {
        for (unsigned i = 0; i < info->field_count; ++i) {
            const VELM_REG_FIELD_INFO& f = info->fields[i];
            if (f.first == bit && f.last == bit) {
                label.AppendFormat(u": %hs", f.name);
                break;
            }
        }
    }
    return label;
}

// The name of the register field the edit shows: the one with the same bits, else the one
// starting at the same bit.
CString FieldLabel(const REG_TAB_ENTRY& row, const REG_TAB_FIELD& field) {
    const VELM_REG_FIELD_INFO* match = nullptr;
    if (const VELM_REG_INFO* info = InfoOf(row)) {
        for (unsigned i = 0; i < info->field_count; ++i) {
            const VELM_REG_FIELD_INFO& f = info->fields[i];
            if (f.first == field.nFirst && (f.last == field.nLast || !match))
                match = &f;
        }
    }
    CString label;
    if (match)
        label.Format(u"%hs:", match->name);
    else
        label.Format(u"Bits %u-%u:", field.nFirst, field.nLast);
    return label;
}

CString GroupTitle(const REG_TAB_ENTRY& row) {
    const VELM_REG_INFO* info = InfoOf(row);
    CString title;
    title.Format(u"%hs (BAR0 Address 0x%04X)", info ? info->title : "Register",
                 unsigned(row.nOffset));
    return title;
}

} // namespace

HWND CRegTab::AddControl(LPCTSTR lpszClass, LPCTSTR lpszText, DWORD dwStyle, int x, int y, int cx,
                         int cy, UINT nID) {
    RECT r{x, y, x + cx, y + cy};
    ::MapDialogRect(m_hWnd, &r);
    HWND control = ::CreateWindowExW(0, lpszClass, lpszText, dwStyle | WS_CHILD | WS_VISIBLE,
                                     r.left, r.top, r.right - r.left, r.bottom - r.top, m_hWnd,
                                     reinterpret_cast<HMENU>(UINT_PTR(nID)), nullptr, nullptr);
    if (control)
        ::SendMessageW(control, WM_SETFONT, WPARAM(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)),
                       FALSE);
    return control;
}

BOOL CRegTab::OnInitDialog() {
    CDialog::OnInitDialog();
    int y = 4;
    for (int n = 0; n < RowCount(); ++n)
        y = CreateRow(m_Regs[n], y);
    y = CreateExtraControls(y);
    AddControl(u"BUTTON", u"Read all registers", BS_PUSHBUTTON | WS_TABSTOP, 4, y, 80, 14,
               IDC_REG_READ_ALL);
    RECT size{0, 0, kPageWidth, y + 18};
    ::MapDialogRect(m_hWnd, &size);
    SetWindowPos(nullptr, 0, 0, size.right, size.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return FALSE;
}

int CRegTab::CreateRow(const REG_TAB_ENTRY& row, int y) {
    const int top = y;
    HWND group = AddControl(u"BUTTON", GroupTitle(row), BS_GROUPBOX, 4, top, kPageWidth - 8, 0);
    y += 11;
    int x = kLeft;
    if (row.pszLabel) {
        AddControl(u"STATIC", row.pszLabel, SS_LEFT, x, y + 2, 24, 8);
        x += 26;
    }
    AddControl(u"EDIT", u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, x, y, 96, 12,
               row.nValueEditID);
    x += 100;
    AddControl(u"BUTTON", u"Read value", BS_PUSHBUTTON | WS_TABSTOP, x, y - 1, 48, 14,
               row.nReadButtonID);
    x += 52;
    if (row.nWriteButtonID) {
        AddControl(u"BUTTON", u"Write value", BS_PUSHBUTTON | WS_TABSTOP, x, y - 1, 48, 14,
                   row.nWriteButtonID);
        x += 52;
    }
    y = CreateFields(row, x + 8, y) + kLineStep;
    y = CreateBitBoxes(row, y) + 2;
    RECT frame{4, top, kPageWidth - 4, y};
    ::MapDialogRect(m_hWnd, &frame);
    ::SetWindowPos(group, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return y + 4;
}

namespace {

// Wide enough for the field's largest value in its format, and the edit's margins.
int FieldEditWidth(const REG_TAB_FIELD& field) {
    CString widest;
    widest.Format(field.pszFormat, unsigned(velm_field_get(~0ULL, field.nFirst, field.nLast)));
    return std::max(kFieldEditWidth, TextWidth(widest) + 8);
}

} // namespace

// Field edits flow after the buttons, wrapping at the group's edge; returns the last line's y.
int CRegTab::CreateFields(const REG_TAB_ENTRY& row, int x, int y) {
    for (const REG_TAB_FIELD* f = row.Fields; f->nEditID; ++f) {
        CString label = FieldLabel(row, *f);
        int width = TextWidth(label);
        const int editWidth = FieldEditWidth(*f);
        if (x + width + editWidth > kRight) {
            x = kLeft;
            y += kLineStep;
        }
        AddControl(u"STATIC", label, SS_LEFT, x, y + 2, width, 8);
        AddControl(u"EDIT", u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, x + width + 2, y,
                   editWidth, 12, f->nEditID);
        x += width + editWidth + 10;
    }
    return y;
}

// Bit boxes in a grid whose columns fit the row's longest label; returns the y below it.
int CRegTab::CreateBitBoxes(const REG_TAB_ENTRY& row, int y) {
    int column = 0;
    for (UINT bit = 0; bit < REG_TAB_BITS; ++bit) {
        if (row.nBitBoxID[bit])
            column = std::max(column, TextWidth(BitLabel(row, bit)) + 14);
    }
    if (!column)
        return y;
    const int columns = std::max(1, (kRight - kLeft) / column);
    int n = 0;
    for (UINT bit = 0; bit < REG_TAB_BITS; ++bit) {
        if (!row.nBitBoxID[bit])
            continue;
        AddControl(u"BUTTON", BitLabel(row, bit), BS_AUTOCHECKBOX | WS_TABSTOP,
                   kLeft + (n % columns) * column, y + (n / columns) * kBitStep, column - 2, 10,
                   row.nBitBoxID[bit]);
        ++n;
    }
    return y + (n + columns - 1) / columns * kBitStep;
}

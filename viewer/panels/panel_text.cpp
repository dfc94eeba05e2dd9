/*
 * Moves numbers between a dialog's controls and the program. Every access first checks that the
 * dialog window and the control exist, so calls made before the dialog is created do no harm.
 */
#include "panel_text.h"

#include <cstdlib>
#include <string>

namespace {

bool HasControl(const CWnd& dialog, int nID) {
    return dialog.m_hWnd && ::GetDlgItem(dialog.m_hWnd, nID);
}

} // namespace

UINT GetUnsignedText(const CWnd& dialog, int nID) {
    // The null argument discards whether the text parsed, so an unreadable entry also gives 0.
    return HasControl(dialog, nID) ? dialog.GetDlgItemInt(nID, nullptr, FALSE) : 0;
}

int GetSignedText(const CWnd& dialog, int nID) {
    return HasControl(dialog, nID) ? int(dialog.GetDlgItemInt(nID, nullptr, TRUE)) : 0;
}

double GetDoubleText(const CWnd& dialog, int nID) {
    if (!HasControl(dialog, nID))
        return 0;
    CString text;
    dialog.GetDlgItemText(nID, text);
    std::string narrow; // a number is ASCII; anything else ends it
    // The filler 0x7f cannot belong to a number, so "2.5" followed by a non-ASCII character still
    // converts to 2.5.
    for (char16_t c : text.str())
        narrow += c < 0x80 ? char(c) : '\x7f';
    return std::strtod(narrow.c_str(), nullptr);
}

void SetUnsignedText(CWnd& dialog, int nID, UINT nValue, BOOL bRedrawNow) {
    if (!HasControl(dialog, nID))
        return;
    dialog.SetDlgItemInt(nID, nValue, FALSE);
    if (bRedrawNow)
        ::RedrawWindow(::GetDlgItem(dialog.m_hWnd, nID), nullptr, nullptr,
                       RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void SetSignedText(CWnd& dialog, int nID, int nValue) {
    // The cast keeps the bits and TRUE has them read as signed, so -5 is shown as -5.
    if (HasControl(dialog, nID))
        dialog.SetDlgItemInt(nID, UINT(nValue), TRUE);
}

void SetDoubleText(CWnd& dialog, int nID, double dValue) {
    if (!HasControl(dialog, nID))
        return;
    CString text;
    text.Format(u"%.4f", dValue);
    dialog.SetDlgItemText(nID, text);
}

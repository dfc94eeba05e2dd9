/*
 * Carries values between a property page's edit controls and its interface calls: numbers are
 * printed into edits, and the text is read back, parsed and, where a byte range applies, clamped.
 * It also switches a page between usable and disabled with a red notice.
 */
#include "page_controls.h"
#include "resource.h"

#include <velm_dialogs.h>
#include <wingdi.h>

#include <algorithm>

namespace velm_capture::pages {

std::u16string EditText(HWND dlg, int id) {
    // Room for 80 characters and the terminator; longer text is cut.
    WCHAR text[81] = {};
    GetDlgItemTextW(dlg, id, text, 81);
    return text;
}

void SetEditInt(HWND dlg, int id, int value) {
    WCHAR text[32];
    swprintf(text, 32, u"%d", value);
    SetDlgItemTextW(dlg, id, text);
}

void SetEditFloat(HWND dlg, int id, float value) {
    WCHAR text[64];
    // Three decimals are shown, so a value of 1.16438 reads back as 1.164 on Apply.
    swprintf(text, 64, u"%.3f", double(value));
    SetDlgItemTextW(dlg, id, text);
}

LONG ParseLong(const std::u16string& text) {
    // Text that does not start with a number gives 0.
    return wcstol(text.c_str(), nullptr, 10);
}

float ParseFloat(const std::u16string& text) {
    return float(wcstod(text.c_str(), nullptr));
}

signed char ClampOffset(LONG value) {
    // The range is symmetric and leaves out -128: -200 becomes -127.
    return static_cast<signed char>(std::clamp<LONG>(value, -127, 127));
}

BYTE ClampLimit(LONG value) {
    return BYTE(std::clamp<LONG>(value, 0, 255));
}

void ShowRgbControls(HWND dlg, bool rgb) {
    if (!dlg)
        return;
    EnableWindow(dlg, rgb);
    ShowWindow(GetDlgItem(dlg, IDC_NOTICE), rgb ? SW_HIDE : SW_SHOW);
}

INT_PTR NoticeColour(HWND dlg, WPARAM hdc, LPARAM control) {
    if (reinterpret_cast<HWND>(control) != GetDlgItem(dlg, IDC_NOTICE))
        return FALSE;
    SetTextColor(reinterpret_cast<HDC>(hdc), RGB(255, 0, 0));
    SetBkMode(reinterpret_cast<HDC>(hdc), TRANSPARENT);
    // A stock brush is not owned by the caller and needs no deletion.
    return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
}

} // namespace velm_capture::pages

// The item calls: texts, numbers and radio buttons of a dialog's items by id.
#include "windows.h"

#include <climits>
#include <cstdint>
#include <string>

BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowTextW(item, lpString) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item) {
        // A missing item leaves an empty string, so the caller's buffer is terminated whenever it
        // has room.
        if (lpString && cchMax > 0)
            lpString[0] = 0;
        return 0;
    }
    return UINT(GetWindowTextW(item, lpString, cchMax));
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    // The same bits read either way: 0xFFFFFFFF is written as -1 when signed and as 4294967295
    // otherwise.
    std::string text = bSigned ? std::to_string(int(uValue)) : std::to_string(uValue);
    std::u16string wide(text.begin(), text.end());
    return SetDlgItemTextW(hDlg, nIDDlgItem, wide.c_str());
}

// Leading blanks, a minus sign when signed, digits, trailing blanks; anything else, or a value
// out of range, is not a number.
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    // Cleared first so each early return reports failure; the returned 0 alone could also be a
    // real value.
    if (lpTranslated)
        *lpTranslated = FALSE;
    WCHAR text[64];
    if (!GetDlgItem(hDlg, nIDDlgItem))
        return 0;
    int length = GetWindowTextLengthW(GetDlgItem(hDlg, nIDDlgItem));
    // Longer text would be cut to fit the buffer and could pass for a different number.
    if (length >= 64)
        return 0;
    GetDlgItemTextW(hDlg, nIDDlgItem, text, 64);
    const WCHAR* p = text;
    while (*p == u' ')
        ++p;
    bool negative = bSigned && *p == u'-';
    if (negative)
        ++p;
    // At least one digit is required, so empty text and a lone minus fail, as does a minus when
    // unsigned.
    if (*p < u'0' || *p > u'9')
        return 0;
    int64_t value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + (*p - u'0');
        // Checked after each digit, so the next multiplication by ten cannot overflow 64 bits
        // however many digits follow.
        if (value > int64_t(UINT_MAX))
            return 0;
    }
    while (*p == u' ')
        ++p;
    if (*p)
        return 0;
    if (negative)
        value = -value;
    // Tested after the sign is applied: -2147483648 passes, 2147483648 does not.
    if (bSigned && (value < INT_MIN || value > INT_MAX))
        return 0;
    if (lpTranslated)
        *lpTranslated = TRUE;
    // A negative result is returned as its unsigned bits, -5 as 4294967291; the caller converts it
    // back to int.
    return UINT(value);
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    if (!IsWindow(hDlg))
        return FALSE;
    // Both ends are included. If nIDCheckButton lies outside the range, each button in it ends up
    // unchecked.
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        CheckDlgButton(hDlg, id, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// What the three pages do alike with their dialogs and objects.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <string>

namespace velm_capture::pages {

// The interface of the page's object: S_OK with the pointer, or S_OK with NULL for an object
// without it; E_FAIL for any other failure. A pointer held before is released first.
template <class I> HRESULT QueryPageInterface(IUnknown* object, REFIID iid, I** held) {
    if (*held)
        (*held)->Release();
    *held = nullptr;
    HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(held));
    if (hr == E_NOINTERFACE) {
        *held = nullptr;
        return S_OK;
    }
    return FAILED(hr) ? E_FAIL : S_OK;
}

template <class I> void ReleasePageInterface(I** held) {
    if (*held)
        (*held)->Release();
    *held = nullptr;
}

// The edit's text, at most 80 characters.
std::u16string EditText(HWND dlg, int id);
void SetEditInt(HWND dlg, int id, int value);     // "%d"
void SetEditFloat(HWND dlg, int id, float value); // "%.3f"
LONG ParseLong(const std::u16string& text);       // wcstol, base 10
float ParseFloat(const std::u16string& text);     // wcstod, narrowed
// Clamped into the range of the value it is put as.
signed char ClampOffset(LONG value); // -127..127
BYTE ClampLimit(LONG value);         // 0..255

// The page enabled with the notice hidden (RGB output), or disabled with it shown.
void ShowRgbControls(HWND dlg, bool rgb);
// WM_CTLCOLORSTATIC of the notice: red text on a transparent background; else FALSE.
INT_PTR NoticeColour(HWND dlg, WPARAM hdc, LPARAM control);

} // namespace velm_capture::pages

/*
 * Looks the name up for this module first and registers the class only when that fails, so a
 * second call with the same name changes nothing.
 */
#include "window_class.h"

namespace ql {

void EnsureWindowClass(LPCTSTR lpszClassName) {
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (::GetClassInfoExW(instance, lpszClassName, &existing))
        return;
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A system colour is passed as its index plus one, so that index 0 does not read as no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = lpszClassName;
    if (!::RegisterClassW(&wc))
        AfxThrowResourceException();
}

} // namespace ql

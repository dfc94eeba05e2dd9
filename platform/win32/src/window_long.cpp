// GetWindowLongPtrW and SetWindowLongPtrW: the window's own fields and its extra bytes.
#include "window_table.h"

#include "handleapi.h"

#include <cstring>
#include <type_traits>

namespace velm::win32::user {
namespace {

// The branch is chosen at compile time because neither cast compiles for both pointers and
// integers.
template <class T> LONG_PTR to_long(T value) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<LONG_PTR>(value);
    else
        return static_cast<LONG_PTR>(value);
}

template <class T> T from_long(LONG_PTR value) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(value);
    else
        return static_cast<T>(value);
}

// The old value is stored before the field changes, so one call can both report and replace it. A
// null `value` makes it a plain read.
template <class T> void exchange(T& field, LONG_PTR* old, const LONG_PTR* value) {
    *old = to_long(field);
    if (value)
        field = from_long<T>(*value);
}

bool exchange_extra(Window& w, int index, LONG_PTR* old, const LONG_PTR* value) {
    // The sign is tested before the cast: index -1 would wrap, and adding 8 would give 7, which
    // passes the size test. With 16 extra bytes and an 8-byte LONG_PTR, index 8 is the last that
    // fits.
    if (index < 0 || size_t(index) + sizeof(LONG_PTR) > w.extra.size())
        return false;
    // Copied bytewise because the index need not be aligned for a LONG_PTR.
    std::memcpy(old, w.extra.data() + index, sizeof(LONG_PTR));
    if (value)
        std::memcpy(w.extra.data() + index, value, sizeof(LONG_PTR));
    return true;
}

// Reads the value at `index` into `old` and, when `value` is given, replaces it.
bool exchange_long(Window& w, int index, LONG_PTR* old, const LONG_PTR* value) {
    switch (index) {
    case GWLP_WNDPROC:
        exchange(w.proc, old, value);
        return true;
    case GWLP_HINSTANCE:
        exchange(w.instance, old, value);
        return true;
    case GWLP_ID:
        // The id shares the `menu` field, which GetDlgCtrlID and child_with_id also read as the
        // control id.
        exchange(w.menu, old, value);
        return true;
    case GWL_STYLE:
        exchange(w.style, old, value);
        return true;
    case GWL_EXSTYLE:
        exchange(w.ex_style, old, value);
        return true;
    case GWLP_USERDATA:
        exchange(w.user_data, old, value);
        return true;
    default:
        return exchange_extra(w, index, old, value);
    }
}

// Reading and replacing happen under one lock, so no other thread's change can fall between them.
// A return of 0 may also be the stored value; as success leaves the last error alone, a caller
// must clear it beforehand to tell the two apart.
LONG_PTR access_long(HWND hwnd, int index, const LONG_PTR* value) {
    auto lock = lock_user();
    auto window = find_window(hwnd, lock);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    if (!exchange_long(*window, index, &old, value)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

} // namespace
} // namespace velm::win32::user

using namespace velm::win32::user;

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
    return access_long(hWnd, nIndex, nullptr);
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    // Tested before the lookup, so a null procedure gives this error even when the handle is
    // unknown.
    if (nIndex == GWLP_WNDPROC && dwNewLong == 0) {
        SetLastError(ERROR_INVALID_PARAMETER); // a window always has a procedure
        return 0;
    }
    return access_long(hWnd, nIndex, &dwNewLong);
}

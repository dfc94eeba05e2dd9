// Registered window classes, looked up by name (case-insensitive) or atom and module instance.
#pragma once

#include "user32_lock.h"
#include "winuser.h"

#include <memory>
#include <string>

namespace velm::win32::user {

struct WindowClass {
    ATOM atom = 0;
    std::u16string name;
    std::u16string menu_name;
    WNDCLASSEXW info{}; // as registered; its strings point to the copies above
};

// The class CreateWindowExW uses: the one registered by `instance`, else a global class.
// `name` is a class name or an atom (MAKEINTATOM). Caller holds the user lock.
std::shared_ptr<WindowClass> find_class(LPCWSTR name, HINSTANCE instance, const UserLock& held);

} // namespace velm::win32::user

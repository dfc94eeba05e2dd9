// RegisterClassExW, RegisterClassW, UnregisterClassW, GetClassInfoExW, GetClassLongPtrW.
#include "window_class.h"

#include "handleapi.h"
#include "velm/win32/text.h"
#include "window_table.h"

#include <algorithm>
#include <vector>

namespace velm::win32::user {
namespace {

// Class atoms are handed out from here up to 0xFFFF, so each one fits in 16 bits and can be passed
// in place of a name pointer.
constexpr ATOM kFirstAtom = 0xC000;
// The limit is inclusive and applies to the class bytes and the window bytes separately.
constexpr int kMaxExtraBytes = 40000;

// Guarded by the user lock. The vector keeps registration order, which decides between global
// classes that share a name.
struct ClassTable {
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM next_atom = kFirstAtom;
};

// Made on first use and never deleted, so calls that arrive during static destruction still find a
// live table.
ClassTable& class_table() {
    static auto* t = new ClassTable;
    return *t;
}

// Folds ASCII letters only: "Edit" matches "EDIT", but accented letters that differ in case stay
// different.
char16_t fold(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
}

bool same_name(std::u16string_view a, std::u16string_view b) {
    return std::ranges::equal(a, b, [](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

// The atom test must come first, because an atom packed into the pointer is no address and wview
// would read through it.
bool names(const WindowClass& c, LPCWSTR name) {
    if (IS_INTRESOURCE(name))
        return c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    return same_name(c.name, wview(name));
}

// Matches only classes of the given instance, so two modules can each hold a class of the same
// name. The caller must hold the user lock.
std::shared_ptr<WindowClass> find_exact(LPCWSTR name, HINSTANCE instance) {
    for (auto& c : class_table().classes)
        if (c->info.hInstance == instance && names(*c, name))
            return c;
    return nullptr;
}

// The counter moves on with every try, so a freed atom is not given out again until the range has
// wrapped. After 0xFFFF the next candidate is 0xC000, and atoms still in the table are skipped.
ATOM allocate_atom() {
    auto& t = class_table();
    for (;;) {
        ATOM atom = t.next_atom;
        t.next_atom = t.next_atom == 0xFFFF ? kFirstAtom : ATOM(t.next_atom + 1);
        bool used = std::ranges::any_of(t.classes, [&](auto& c) { return c->atom == atom; });
        if (!used)
            return atom;
    }
}

bool valid_class(const WNDCLASSEXW& wc) {
    // The first character is read only once the pointer is known to be neither null nor an atom,
    // so a class cannot be registered under an atom.
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName)
        return false;
    if (!wc.lpfnWndProc)
        return false;
    return wc.cbClsExtra >= 0 && wc.cbWndExtra >= 0 && wc.cbClsExtra <= kMaxExtraBytes &&
           wc.cbWndExtra <= kMaxExtraBytes;
}

std::shared_ptr<WindowClass> make_class(const WNDCLASSEXW& wc) {
    auto c = std::make_shared<WindowClass>();
    c->info = wc;
    c->name = wview(wc.lpszClassName);
    // Points into the object itself, so the caller may free its strings after registering.
    // Changing `name` later, or copying the WindowClass, would leave this pointer aimed at the
    // wrong buffer.
    c->info.lpszClassName = c->name.c_str();
    // A menu given as an integer resource stays in `info` unchanged, as it has no text to copy.
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
        c->menu_name = wview(wc.lpszMenuName);
        c->info.lpszMenuName = c->menu_name.c_str();
    }
    return c;
}

} // namespace

std::shared_ptr<WindowClass> find_class(LPCWSTR name, HINSTANCE instance, const UserLock&) {
    // The module's own class wins, so a private class hides a global one of the same name; the
    // second pass ignores the instance.
    if (auto c = find_exact(name, instance))
        return c;
    for (auto& c : class_table().classes)
        if ((c->info.style & CS_GLOBALCLASS) && names(*c, name))
            return c;
    return nullptr;
}

} // namespace velm::win32::user

using namespace velm::win32::user;

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpwcx) {
    // The size is compared before valid_class reads the other fields.
    if (!lpwcx || lpwcx->cbSize != sizeof(WNDCLASSEXW) || !valid_class(*lpwcx)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto lock = lock_user();
    // The lookup and the insertion share one lock, so two threads cannot both register the name.
    // Global classes of other instances do not count as duplicates.
    if (find_exact(lpwcx->lpszClassName, lpwcx->hInstance)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = make_class(*lpwcx);
    c->atom = allocate_atom();
    class_table().classes.push_back(c);
    return c->atom;
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass) {
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WNDCLASSW& w = *lpWndClass;
    // Filled by position: the size goes in front and the last member, the small icon, is null.
    WNDCLASSEXW ex{sizeof(WNDCLASSEXW), w.style,        w.lpfnWndProc,   w.cbClsExtra,
                   w.cbWndExtra,        w.hInstance,    w.hIcon,         w.hCursor,
                   w.hbrBackground,     w.lpszMenuName, w.lpszClassName, nullptr};
    return RegisterClassExW(&ex);
}

BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
    auto lock = lock_user();
    // Uses find_exact, so a global class can be removed only with the instance that registered it.
    auto c = lpClassName ? find_exact(lpClassName, hInstance) : nullptr;
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (class_has_windows(*c, lock)) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // Drops the table's reference only; anyone still holding the shared pointer keeps the class
    // alive.
    std::erase(class_table().classes, c);
    return TRUE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx) {
    if (!lpwcx) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = lock_user();
    auto c = lpszClass ? find_class(lpszClass, hInstance, lock) : nullptr;
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *lpwcx = c->info;
    // Hands back the caller's own pointer, name or atom, instead of one into the stored class.
    lpwcx->lpszClassName = lpszClass;
    // The atom serves as TRUE, since atoms start at 0xC000 and are never zero.
    return c->atom;
}

ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int nIndex) {
    auto lock = lock_user();
    auto window = find_window(hWnd, lock);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The reference stays valid because `window` holds the class through its shared pointer.
    const auto& c = *window->window_class;
    switch (nIndex) {
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(c.info.hbrBackground);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(c.info.hCursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(c.info.hIcon);
    case GCL_CBWNDEXTRA:
        return ULONG_PTR(c.info.cbWndExtra);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(c.info.lpfnWndProc);
    case GCL_STYLE:
        return c.info.style;
    case GCW_ATOM:
        return c.atom;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

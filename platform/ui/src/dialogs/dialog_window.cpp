// Dialog windows: the dialog class, DefDlgProcW and making a dialog and its items from a
// template.
#include "dialog_state.h"
#include "dialog_template.h"
#include "dialog_units.h"

#include "../paint.h"
#include "../sys_colors.h"
#include "velm/ui/gui_thread.h"

#include <map>
#include <mutex>

namespace velm::ui {
namespace {

// States are shared pointers, so code holding one can still read `ended` and `result` after the
// window is gone and its entry erased.
struct Dialogs {
    std::mutex mutex;
    std::map<HWND, std::shared_ptr<DialogState>> states;
};

Dialogs& dialogs() {
    // Never freed, so windows destroyed late in process exit still find the map and its mutex.
    static auto* d = new Dialogs;
    return *d;
}

constexpr LPCWSTR kDialogClass = u"#32770";

void register_dialog_class() {
    WNDCLASSEXW wc{};
    if (GetClassInfoExW(nullptr, kDialogClass, &wc))
        return;
    wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DefDlgProcW;
    // Reserves the window bytes behind DWLP_DLGPROC and DWLP_MSGRESULT, which DefDlgProcW relies
    // on.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = kDialogClass;
    RegisterClassExW(&wc);
}

// Messages whose answer is the dialog procedure's own return value.
bool returns_directly(UINT msg) {
    return msg == WM_INITDIALOG || (msg >= WM_CTLCOLOREDIT && msg <= WM_CTLCOLORSTATIC);
}

// An id set by DM_SETDEFID wins; otherwise the first child that reports itself as the default push
// button is taken. 0 says there is none, and Enter then falls back to IDOK.
LRESULT default_id(HWND hwnd, const DialogState& state) {
    if (state.default_id)
        return MAKELONG(state.default_id, DC_HASDEFID);
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            return MAKELONG(GetDlgCtrlID(child), DC_HASDEFID);
    return 0;
}

// The dialog's own handling of what its procedure left.
LRESULT default_dialog(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto state = dialog_state(hwnd);
    switch (msg) {
    case DM_GETDEFID:
        return state ? default_id(hwnd, *state) : 0;
    case DM_SETDEFID:
        if (state)
            state->default_id = WORD(wparam);
        return TRUE;
    // Closing only posts the Cancel command, so the procedure decides whether the dialog ends. A
    // disabled Cancel button blocks it; a missing one does not.
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_NEXTDLGCTL: {
        // A non-zero lparam means wparam is the control itself; otherwise wparam picks the
        // direction, non-zero for the previous item.
        HWND target = lparam ? reinterpret_cast<HWND>(wparam)
                             : GetNextDlgTabItem(hwnd, GetFocus(), wparam != 0);
        if (target)
            SetFocus(target);
        return 0;
    }
    case WM_SETFOCUS: {
        // The remembered item may have been destroyed since, so it counts only while it is still a
        // descendant.
        HWND target = state && state->last_focus && IsChild(hwnd, state->last_focus)
                          ? state->last_focus
                          : first_tab_item(hwnd);
        if (target)
            SetFocus(target);
        return 0;
    }
    case WM_GETFONT:
        return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    case WM_ERASEBKGND: { // the brush the dialog answers for itself, as it does for its controls
        LRESULT answer = SendMessageW(hwnd, WM_CTLCOLORDLG, wparam, reinterpret_cast<LPARAM>(hwnd));
        auto brush = answered_brush(WM_CTLCOLORDLG, wparam, answer);
        return brush && fill_update_region(hwnd, reinterpret_cast<HDC>(wparam), *brush);
    }
    case WM_NCDESTROY: {
        // `gone` keeps the state alive past the lock, so the font is deleted with the mutex free.
        // The child controls that used it are destroyed before this message.
        std::shared_ptr<DialogState> gone;
        {
            auto& d = dialogs();
            std::lock_guard lock(d.mutex);
            if (auto it = d.states.find(hwnd); it != d.states.end()) {
                gone = it->second;
                d.states.erase(it);
            }
        }
        if (gone && gone->font)
            DeleteObject(gone->font);
        break;
    }
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// A name as CreateWindowExW takes it: a string, or 0xFFFF and an ordinal.
std::u16string window_text(const TemplateName& name) {
    if (!name.text.empty() || name.ordinal == 0)
        return name.text;
    return std::u16string{char16_t(0xFFFF), char16_t(name.ordinal)};
}

// Position and size are converted apart, so items of one size stay one size wherever they are.
RECT pixels(short x, short y, short cx, short cy, BaseUnits base) {
    // With base.x 7, x 1 and cx 50 give 2 and 88, so the right edge is 90. Converting the edge 51
    // itself would give 89 and a width of 87.
    RECT at = dialog_units_to_pixels(RECT{x, y, cx, cy}, base);
    return {at.left, at.top, at.left + at.right, at.top + at.bottom};
}

// The dialog's window rectangle: its client area from the template, in its owner's client
// coordinates (a child: its parent's), centred on the owner or the work area for DS_CENTER.
RECT dialog_rect(const DialogTemplate& t, BaseUnits base, HWND parent, bool has_menu) {
    RECT r = pixels(t.x, t.y, t.cx, t.cy, base);
    bool child = t.style & WS_CHILD;
    // Grows the rectangle by the frame, caption and menu around the client area; a child keeps the
    // template's numbers as its window rectangle.
    if (!child)
        AdjustWindowRectEx(&r, t.style, has_menu, t.ex_style);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (!child && (t.style & DS_CENTER)) {
        RECT around{};
        if (!parent || !GetWindowRect(parent, &around)) {
            MONITORINFO info{sizeof(info), {}, {}, 0};
            GetMonitorInfoW(MonitorFromWindow(parent, MONITOR_DEFAULTTOPRIMARY), &info);
            around = info.rcWork;
        }
        int x = around.left + (around.right - around.left - w) / 2;
        int y = around.top + (around.bottom - around.top - h) / 2;
        return {x, y, x + w, y + h};
    }
    if (!child && parent && !(t.style & DS_ABSALIGN)) {
        // The template's position counts from the owner's client corner, while a top-level window
        // is placed in screen coordinates. With DS_ABSALIGN it is a screen position already.
        POINT origin{0, 0};
        ClientToScreen(parent, &origin);
        r = {r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
    }
    return r;
}

HFONT make_font(const DialogTemplate& t) {
    LOGFONTW font{};
    // Adding half of 72 rounds: 8 points are 768 / 72 = 10.67 pixels, and (768 + 36) / 72 gives
    // 11. The minus sign asks for character height rather than cell height.
    font.lfHeight = -LONG((t.point_size * 96 + 36) / 72); // points at 96 DPI
    font.lfWeight = t.weight ? t.weight : FW_NORMAL;
    font.lfItalic = t.italic;
    // Leaves a zero of the cleared LOGFONTW as the terminator when a long name is cut.
    size_t n = std::min<size_t>(t.face.size(), LF_FACESIZE - 1);
    std::copy_n(t.face.begin(), n, font.lfFaceName);
    return CreateFontIndirectW(&font);
}

// Makes the items in template order. They share `font`, which stays the dialog's to delete. A
// control that cannot be made stops the work with false, unless DS_NOFAILCREATE lets it be
// skipped.
bool create_items(HWND dialog, HINSTANCE instance, const DialogTemplate& t, HFONT font,
                  BaseUnits base) {
    for (const auto& item : t.items) {
        RECT r = pixels(item.x, item.y, item.cx, item.cy, base);
        std::u16string cls = item_class_name(item.window_class);
        std::u16string title = window_text(item.title);
        HWND control =
            CreateWindowExW(item.ex_style, cls.c_str(), title.c_str(), item.style | WS_CHILD,
                            r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                            item.extra.empty() ? nullptr : const_cast<BYTE*>(item.extra.data()));
        if (!control) {
            if (t.style & DS_NOFAILCREATE)
                continue;
            return false;
        }
        if (font)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return true;
}

} // namespace

std::shared_ptr<DialogState> dialog_state(HWND hwnd) {
    auto& d = dialogs();
    std::lock_guard lock(d.mutex);
    auto it = d.states.find(hwnd);
    return it == d.states.end() ? nullptr : it->second;
}

bool in_dialog(HWND dialog, HWND child) {
    return child && (child == dialog || IsChild(dialog, child));
}

HWND first_tab_item(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        DWORD style = DWORD(GetWindowLongPtrW(child, GWL_STYLE));
        if ((style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE))
            return child;
    }
    return nullptr;
}

const void* dialog_resource(HINSTANCE instance, LPCWSTR name, size_t* size) {
    HRSRC found = FindResourceW(instance, name, RT_DIALOG);
    if (!found)
        return nullptr;
    *size = SizeofResource(instance, found);
    return LockResource(LoadResource(instance, found));
}

// Parses the template, makes the hidden window, registers its state, creates the items, sends
// WM_INITDIALOG and only then shows the window. The order matters: the font gives the units, and
// the units give the rectangles of the dialog and its items.
HWND create_dialog(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC proc,
                   LPARAM param, bool modal) {
    if (!GuiThread::is_gui_thread()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return nullptr;
    }
    auto t = read_dialog_template(data, size);
    if (!t) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    register_dialog_class();
    HMENU menu = t->menu.empty()
                     ? nullptr
                     : LoadMenuW(instance, t->menu.text.empty() ? MAKEINTRESOURCEW(t->menu.ordinal)
                                                                : t->menu.text.c_str());
    std::u16string cls =
        t->window_class.empty() ? std::u16string(kDialogClass) : window_text(t->window_class);
    auto state = std::make_shared<DialogState>();
    state->proc = proc;
    state->modal = modal;
    HFONT font = t->has_font ? make_font(*t) : nullptr;
    state->units = base_units_of(font);
    RECT r = dialog_rect(*t, state->units, parent, menu != nullptr);
    // WS_VISIBLE is held back so the dialog is not seen before its items exist and WM_INITDIALOG
    // has run.
    HWND hwnd = CreateWindowExW(t->ex_style, cls.c_str(), t->caption.c_str(),
                                t->style & ~WS_VISIBLE, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, parent, menu, instance, nullptr);
    if (!hwnd) {
        // No window took over the menu and font, so they are freed here. Once the state holds the
        // font, WM_NCDESTROY deletes it.
        if (menu)
            DestroyMenu(menu);
        if (font)
            DeleteObject(font);
        return nullptr;
    }
    {
        auto& d = dialogs();
        std::lock_guard lock(d.mutex);
        // Messages sent inside CreateWindowExW come before this, so DefDlgProcW finds no procedure
        // for them and handles them itself.
        d.states[hwnd] = state;
    }
    SetWindowLongPtrW(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (font) {
        state->font = font;
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (!create_items(hwnd, instance, *t, state->font, state->units)) {
        // Destroying the window lets WM_NCDESTROY drop the state and font; the error is set
        // afterwards so the teardown cannot overwrite it.
        DestroyWindow(hwnd);
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    HWND first = first_tab_item(hwnd);
    // TRUE from the procedure asks for focus on the first item; FALSE leaves the focus where the
    // procedure put it.
    if (SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first)
        SetFocus(first);
    // WM_INITDIALOG may already have destroyed the window or called EndDialog, and an ended dialog
    // must stay hidden.
    if (IsWindow(hwnd) && (t->style & WS_VISIBLE) && !state->ended)
        ShowWindow(hwnd, SW_SHOWNORMAL);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

} // namespace velm::ui

using namespace velm::ui;

LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // The window slot comes first, so a procedure replaced through SetWindowLongPtrW takes effect;
    // the state's copy serves when the slot is empty.
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hDlg, DWLP_DLGPROC));
    if (!proc)
        if (auto state = dialog_state(hDlg))
            proc = state->proc;
    if (proc) {
        // Cleared so that a handled message without a result returns 0, not the value an earlier
        // message left.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
        // The procedure may destroy the dialog, and then its result slot can no longer be read.
        if (returns_directly(Msg) || !IsWindow(hDlg))
            return handled;
        if (handled)
            return GetWindowLongPtrW(hDlg, DWLP_MSGRESULT);
    }
    return default_dialog(hDlg, Msg, wParam, lParam);
}

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    // The caller's template has no stated size; reads stop at its last item.
    return create_dialog(hInstance, lpTemplate, size_t(1) << 20, hWndParent, lpDialogFunc,
                         dwInitParam, false);
}

HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    size_t size = 0;
    const void* data = dialog_resource(hInstance, lpTemplateName, &size);
    if (!data)
        return nullptr;
    // No loop runs here for a modeless dialog; the caller's own message loop has to pass keys to
    // IsDialogMessageW.
    return create_dialog(hInstance, data, size, hWndParent, lpDialogFunc, dwInitParam, false);
}

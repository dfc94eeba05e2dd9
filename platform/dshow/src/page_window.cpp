/*
 * Supplies the set of functions with which property pages make, move, show and destroy their
 * windows and read strings and dialog sizes. A host set by set_page_window_host is used as long as
 * at least one of its functions is filled in. Otherwise the GUI thread gets a host built on Win32
 * dialogs, and other threads get an empty one, so callers must check before calling. Callers
 * receive a copy, which a later change of host does not touch.
 */
#include "velm/dshow/page_window.h"

#include "velm/ui/gui_thread.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace velm::dshow {
namespace {

struct Slot {
    std::mutex lock;
    PageWindowHost host;
};

Slot& slot() {
    // Never deleted, so it stays usable while other static objects are being destroyed.
    static auto* s = new Slot;
    return *s;
}

// One function is enough; setting an empty host therefore brings the default back.
bool installed(const PageWindowHost& host) {
    return host.create || host.destroy || host.move || host.show || host.load_string ||
           host.dialog_size;
}

// The dialog keeps its own copy of the handler from WM_INITDIALOG to WM_NCDESTROY.
INT_PTR CALLBACK page_dialog_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* handler = reinterpret_cast<PageMessageHandler*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (msg == WM_INITDIALOG) {
        // lparam points to a parameter of the create function, which is gone once that returns, so
        // the dialog needs its own copy.
        handler = new PageMessageHandler(*reinterpret_cast<const PageMessageHandler*>(lparam));
        SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(handler));
    }
    // Messages that arrive before WM_INITDIALOG find no handler and get the default treatment.
    if (!handler)
        return FALSE;
    const INT_PTR result = (*handler)(hwnd, msg, wparam, lparam);
    // The last message a window gets. The handler sees it first, then the pointer is cleared
    // before the handler is freed.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        delete handler;
    }
    // TRUE lets the system set the first keyboard focus, whatever the handler returned.
    return msg == WM_INITDIALOG ? TRUE : result;
}

// The template's size in dialog units, plain or extended.
SIZE template_size(const BYTE* data, DWORD size) {
    // An extended template has 0xFFFF as its second word, and its longer header moves the width
    // from byte 14 to byte 22.
    const bool extended = size >= 4 && data[2] == 0xFF && data[3] == 0xFF;
    const DWORD at = extended ? 22 : 14;
    // Width and height take two bytes each; a shorter resource gives an empty size.
    if (size < at + 4)
        return SIZE{0, 0};
    auto word = [&](DWORD offset) { return LONG(int16_t(data[offset] | data[offset + 1] << 8)); };
    return SIZE{word(at), word(at + 2)};
}

SIZE dialog_pixels(HINSTANCE module, int dialog) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(dialog), RT_DIALOG);
    const auto* data =
        found ? static_cast<const BYTE*>(LockResource(LoadResource(module, found))) : nullptr;
    if (!data)
        return SIZE{0, 0};
    const SIZE units = template_size(data, SizeofResource(module, found));
    const LONG base = GetDialogBaseUnits();
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. With a base of 8 by 16, 200 x 100 units become 400 x 200 pixels.
    return SIZE{units.cx * LOWORD(base) / 4, units.cy * HIWORD(base) / 8};
}

PageWindowHost dialog_host() {
    PageWindowHost host;
    host.create = [](HINSTANCE module, int dialog, HWND parent, PageMessageHandler handler) {
        return CreateDialogParamW(module, MAKEINTRESOURCEW(dialog), parent, page_dialog_proc,
                                  reinterpret_cast<LPARAM>(&handler));
    };
    host.destroy = [](HWND hwnd) { DestroyWindow(hwnd); };
    host.move = [](HWND hwnd, const RECT& r) {
        MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    };
    host.show = [](HWND hwnd, int show) { ShowWindow(hwnd, show); };
    host.load_string = [](HINSTANCE module, int id) {
        WCHAR text[256] = {};
        // Text beyond 255 characters is cut, and an unknown id gives an empty string.
        const int length = LoadStringW(module, UINT(id), text, 256);
        return std::u16string(text, size_t(std::max(length, 0)));
    };
    host.dialog_size = dialog_pixels;
    return host;
}

} // namespace

void set_page_window_host(PageWindowHost host) {
    std::lock_guard guard(slot().lock);
    slot().host = std::move(host);
}

PageWindowHost page_window_host() {
    {
        std::lock_guard guard(slot().lock);
        if (installed(slot().host))
            return slot().host;
    }
    return velm::ui::GuiThread::is_gui_thread() ? dialog_host() : PageWindowHost{};
}

} // namespace velm::dshow

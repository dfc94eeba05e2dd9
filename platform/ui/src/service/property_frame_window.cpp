/*
 * Shows property pages in one modal frame window and runs it until it is done. run_property_frame
 * registers the class, lets build size and fill the window, activates the first page and enters
 * the modal loop. Button clicks reach frame_proc, which hands them to command. They share a
 * FrameRun on the stack of run_property_frame, found through the window's GWLP_USERDATA. A static
 * object registers run_property_frame as the property frame host when the module loads.
 */
#include "property_frame_window.h"

#include "../dialogs/modal_window.h"
#include "velm/ui/gui_thread.h"

#include <algorithm>
#include <string>

namespace velm::ui {
namespace {

constexpr LPCWSTR kFrameClass = u"VelmUiPropertyFrame";
constexpr int kMargin = 7, kButtonWidth = 75, kButtonHeight = 23, kTabHeight = 24;

struct FrameRun {
    com::PropertyFrame* frame;
    HWND window = nullptr;
    RECT page_rect{};
    bool done = false;
};

// Null until build stores the pointer, so messages sent while the window is being created go to
// DefWindowProcW.
FrameRun* run_of(HWND hwnd) {
    return reinterpret_cast<FrameRun*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void command(FrameRun& run, int id) {
    if (id == IDOK) {
        // A failed apply leaves done false, so the frame stays open and the user can correct the
        // page.
        run.done = SUCCEEDED(run.frame->apply());
    } else if (id == IDCANCEL) {
        run.done = true;
    } else if (id == kApplyButton) {
        run.frame->apply();
    } else if (id >= kFirstPageButton && size_t(id - kFirstPageButton) < run.frame->page_count()) {
        // Page buttons are numbered upwards from kFirstPageButton: id 0x3102 activates page index
        // 2, the third page.
        run.frame->activate(size_t(id - kFirstPageButton), run.window, run.page_rect);
    }
}

LRESULT CALLBACK frame_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    FrameRun* run = run_of(hwnd);
    if (run && msg == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
        command(*run, LOWORD(wparam));
        return 0;
    }
    if (run && msg == WM_CLOSE) {
        // Only ends the modal loop; the window must live until run_property_frame destroys it.
        run->done = true;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

HWND button(HWND parent, int id, LPCWSTR text, int x, int y, int width, DWORD style) {
    return CreateWindowExW(0, u"Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y,
                           width, kButtonHeight, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

bool any_dirty(const com::PropertyFrame& frame) {
    for (size_t i = 0; i < frame.page_count(); ++i)
        if (frame.page_marked_dirty(i))
            return true;
    return false;
}

// Lays the frame out around the largest page and makes its buttons.
void build(FrameRun& run) {
    auto& frame = *run.frame;
    int page_w = 0, page_h = 0;
    for (size_t i = 0; i < frame.page_count(); ++i) {
        page_w = std::max<int>(page_w, frame.page_info(i).size.cx);
        page_h = std::max<int>(page_h, frame.page_info(i).size.cy);
    }
    int tabs = frame.page_count() > 1 ? kTabHeight + kMargin : 0;
    // Three buttons and two gaps need 3 * 75 + 2 * 6 = 237, so even a narrow page gets a client
    // width of 237 + 14 = 251.
    int width = std::max(page_w, 3 * kButtonWidth + 2 * 6) + 2 * kMargin;
    // The three margins lie above the page, between page and buttons, and below the buttons. One
    // page 200 high gives 0 + 200 + 21 + 23 = 244.
    int height = tabs + page_h + 3 * kMargin + kButtonHeight;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    RECT r{0, 0, width, height};
    // Width and height so far are the client area; this adds caption and borders, which can make
    // left and top negative, hence the differences below.
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_DLGMODALFRAME);
    POINT at = frame.position();
    if (frame.owner())
        ClientToScreen(frame.owner(), &at);
    run.window = CreateWindowExW(WS_EX_DLGMODALFRAME, kFrameClass, frame.caption().c_str(), style,
                                 at.x, at.y, r.right - r.left, r.bottom - r.top, frame.owner(),
                                 nullptr, nullptr, nullptr);
    SetWindowLongPtrW(run.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&run));
    if (tabs)
        for (size_t i = 0; i < frame.page_count(); ++i) {
            const WCHAR* title = frame.page_info(i).pszTitle;
            button(run.window, kFirstPageButton + int(i), title ? title : u"",
                   kMargin + int(i) * (kButtonWidth + 2), kMargin, kButtonWidth, BS_PUSHBUTTON);
        }
    run.page_rect = {kMargin, kMargin + tabs, kMargin + page_w, kMargin + tabs + page_h};
    int y = height - kMargin - kButtonHeight;
    int x = width - kMargin - 3 * kButtonWidth - 2 * 6;
    button(run.window, IDOK, u"OK", x, y, kButtonWidth, BS_DEFPUSHBUTTON);
    button(run.window, IDCANCEL, u"Cancel", x + kButtonWidth + 6, y, kButtonWidth, BS_PUSHBUTTON);
    HWND apply = button(run.window, kApplyButton, u"&Apply", x + 2 * (kButtonWidth + 6), y,
                        kButtonWidth, BS_PUSHBUTTON);
    // Nothing is dirty yet; the modal loop's condition enables the button later.
    EnableWindow(apply, FALSE);
}

} // namespace

void run_property_frame(com::PropertyFrame& frame) {
    if (!GuiThread::is_gui_thread()) {
        if (frame.page_count())
            frame.activate(0, frame.owner(), RECT{0, 0, 0, 0});
        return;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = frame_proc;
    wc.lpszClassName = kFrameClass;
    RegisterClassExW(&wc);
    FrameRun run{&frame};
    build(run);
    if (!run.window)
        return;
    if (frame.page_count())
        frame.activate(0, run.window, run.page_rect);
    // The given owner may be a child window; the modal loop gets the top-level window above it.
    HWND owner = frame.owner() ? GetAncestor(frame.owner(), GA_ROOT) : nullptr;
    HWND apply = GetDlgItem(run.window, kApplyButton);
    run_modal_window(run.window, owner, [&] {
        // The loop's end condition doubles as the update of Apply, so pages need not report when
        // they become dirty.
        EnableWindow(apply, any_dirty(frame));
        return run.done;
    });
    // Cleared first, so messages sent during destruction find no run and get default handling.
    SetWindowLongPtrW(run.window, GWLP_USERDATA, 0);
    DestroyWindow(run.window);
}

namespace {

// Loading the GUI layer gives OleCreatePropertyFrame its windows.
struct HostInstaller {
    HostInstaller() { com::set_property_frame_host(run_property_frame); }
} host_installer;

} // namespace

} // namespace velm::ui

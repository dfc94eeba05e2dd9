/*
 * Gives each test a GuiThread and a window class whose procedure appends each message to `seen`,
 * then lets `handler` answer it before DefWindowProcW does. The procedure is static, so it reaches
 * the running fixture through `current`, which SetUp sets first and TearDown clears last. take()
 * returns the filtered messages but also discards the others, except WM_NCCREATE: TearDown learns
 * from those records which windows to destroy.
 */
#include "gui_fixture.h"

#include <algorithm>

namespace velm::ui::testing {

GuiTest* GuiTest::current = nullptr;

void GuiTest::SetUp() {
    current = this;
    gui = std::make_unique<GuiThread>();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
}

void GuiTest::TearDown() {
    handler = nullptr; // it may capture the test body's locals, gone by now
    // DestroyWindow sends messages that append to `seen`, so the handles are copied first.
    // IsWindow skips those already gone, such as children destroyed with their parent.
    std::vector<HWND> windows;
    for (const auto& s : seen)
        if (s.msg == WM_NCCREATE)
            windows.push_back(s.hwnd);
    for (HWND hwnd : windows)
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
    UnregisterClassW(kClass, nullptr);
    gui.reset();
    current = nullptr;
}

HWND GuiTest::make(DWORD style, RECT r, HWND parent, int id, DWORD ex_style) {
    return CreateWindowExW(ex_style, kClass, u"test", style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr,
                           nullptr);
}

std::vector<Seen> GuiTest::take(std::initializer_list<UINT> filter) {
    std::vector<Seen> found;
    for (const auto& s : seen)
        if (std::ranges::find(filter, s.msg) != filter.end())
            found.push_back(s);
    std::erase_if(seen, [](const Seen& s) { return s.msg != WM_NCCREATE; });
    return found;
}

LRESULT CALLBACK GuiTest::proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (current) {
        current->seen.push_back({hwnd, msg, wparam, lparam});
        if (current->handler)
            if (auto answer = current->handler(hwnd, msg, wparam, lparam))
                return *answer;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

} // namespace velm::ui::testing

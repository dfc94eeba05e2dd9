// The host's capture window: the module draws its preview into it.
#include "capture_window.h"

#include <QGuiApplication>

namespace velm::premierehost {
namespace {

constexpr WCHAR kClass[] = u"VelmCaptureWindow";

// No background brush: the window shows what the module drew, never an erased client area.
bool register_class() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

bool display_present() {
    return QGuiApplication::platformName() != u"offscreen";
}

HWND create_capture_window(int width, int height) {
    if (!register_class())
        return nullptr;
    RECT rect{0, 0, width, height};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    AdjustWindowRectEx(&rect, style, FALSE, 0);
    HWND window = CreateWindowExW(0, kClass, u"Capture", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window && display_present()) {
        ShowWindow(window, SW_SHOWNORMAL);
        SetActiveWindow(window);
    }
    return window;
}

} // namespace velm::premierehost

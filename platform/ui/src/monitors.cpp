// MonitorFromRect, MonitorFromPoint, MonitorFromWindow, GetMonitorInfoW, GetSystemMetrics.
// HMONITOR values are 1 + the monitor's index.
#include "monitors.h"

#include "frame_metrics.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <mutex>

namespace velm::ui {
namespace {

// Guards `layout`, which is replaced and copied under it.
std::mutex layout_mutex;
// Overrides the Qt screens unless it is empty. Index 0 is treated as the primary monitor.
std::vector<MonitorLayout> layout;

// Adds the width and height because QRect::right() and bottom() are inclusive: a screen 1920 wide
// at 0 has right() 1919, while a RECT needs 1920.
RECT to_rect(const QRect& r) {
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The shared area, 0 for rectangles that only touch. Both spans are tested, since two negative
// ones would multiply to a positive area.
LONG overlap(const RECT& a, const RECT& b) {
    LONG w = std::min(a.right, b.right) - std::max(a.left, b.left);
    LONG h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from a rectangle to the nearest point of another.
long long distance(const RECT& a, const RECT& b) {
    // On each axis at most one gap is positive, and overlapping spans give 0. A monitor ending at
    // x = 1920 and a window starting at 2000 on the same rows give dx = 80 and a result of 6400.
    long long dx = std::max({0L, long(b.left - a.right), long(a.left - b.right)});
    long long dy = std::max({0L, long(b.top - a.bottom), long(a.top - b.bottom)});
    return dx * dx + dy * dy;
}

HMONITOR handle(size_t index) {
    // Adding 1 keeps the first monitor's handle from being null.
    return reinterpret_cast<HMONITOR>(index + 1);
}

// The largest overlap wins, and the lower index on a tie because the comparison is strict. The
// flags matter only when no monitor overlaps the rectangle.
HMONITOR from_rect(const RECT& r, DWORD flags) {
    auto all = monitors();
    size_t best = 0;
    LONG best_area = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (LONG area = overlap(all[i].monitor, r); area > best_area) {
            best = i;
            best_area = area;
        }
    if (best_area > 0)
        return handle(best);
    if (flags == MONITOR_DEFAULTTONULL || all.empty())
        return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return handle(0);
    // Squared distances order the same as real ones, and min_element keeps the first of equals.
    auto nearest = std::ranges::min_element(
        all, {}, [&](const MonitorLayout& m) { return distance(m.monitor, r); });
    return handle(size_t(nearest - all.begin()));
}

RECT virtual_screen() {
    // Starts inside out, so the first monitor sets all four sides. Monitors at 0 to 1920 and -1280
    // to 0 give left -1280 and right 1920.
    RECT all{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const auto& m : monitors()) {
        all.left = std::min(all.left, m.monitor.left);
        all.top = std::min(all.top, m.monitor.top);
        all.right = std::max(all.right, m.monitor.right);
        all.bottom = std::max(all.bottom, m.monitor.bottom);
    }
    return all;
}

} // namespace

void set_monitor_layout(std::vector<MonitorLayout> monitors) {
    std::lock_guard lock(layout_mutex);
    layout = std::move(monitors);
}

// A layout that was set comes first, then one 1920 by 1080 monitor when there is no Qt
// application, then Qt's screens. The result is a copy, so callers work on it without the lock.
std::vector<MonitorLayout> monitors() {
    {
        std::lock_guard lock(layout_mutex);
        if (!layout.empty())
            return layout;
    }
    std::vector<MonitorLayout> screens;
    if (!qGuiApp)
        return {MonitorLayout{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}};
    // Qt's primary screen is put in front because index 0 stands for it in handles, metrics and
    // flags.
    auto* primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.push_back({to_rect(primary->geometry()), to_rect(primary->availableGeometry())});
    for (auto* screen : QGuiApplication::screens())
        if (screen != primary)
            screens.push_back({to_rect(screen->geometry()), to_rect(screen->availableGeometry())});
    return screens;
}

RECT primary_work_area() {
    auto all = monitors();
    return all.empty() ? RECT{0, 0, 1920, 1080} : all.front().work;
}

} // namespace velm::ui

using namespace velm::ui;

HMONITOR WINAPI MonitorFromRect(LPCRECT lprc, DWORD dwFlags) {
    return lprc ? from_rect(*lprc, dwFlags) : nullptr;
}

HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags) {
    // The point becomes one pixel, since an empty rectangle overlaps nothing. With monitors at 0
    // to 1920 and 1920 to 3840, x = 1920 falls on the second.
    return from_rect(RECT{pt.x, pt.y, pt.x + 1, pt.y + 1}, dwFlags);
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
    RECT r;
    // With no rectangle to compare, the nearest and primary flags both give the primary monitor.
    if (!GetWindowRect(hwnd, &r))
        return dwFlags == MONITOR_DEFAULTTONULL ? nullptr : handle(0);
    return from_rect(r, dwFlags);
}

BOOL WINAPI GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi) {
    auto all = monitors();
    auto index = reinterpret_cast<uintptr_t>(hMonitor);
    // The handle is checked against the current monitors, so one from a longer list fails after
    // the list shrinks.
    if (!lpmi || lpmi->cbSize < sizeof(MONITORINFO) || index == 0 || index > all.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpmi->rcMonitor = all[index - 1].monitor;
    lpmi->rcWork = all[index - 1].work;
    lpmi->dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

int WINAPI GetSystemMetrics(int nIndex) {
    auto all = monitors();
    RECT primary = all.empty() ? RECT{0, 0, 1920, 1080} : all.front().monitor;
    RECT screen = virtual_screen();
    switch (nIndex) {
    case SM_CXSCREEN:
        return width(primary);
    case SM_CYSCREEN:
        return height(primary);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return kScrollBarSize;
    case SM_CYCAPTION:
        return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return kThinBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return kFixedBorder;
    case SM_CXFRAME:
    // The sizing border is split in two: 4 here and 4 for SM_CXPADDEDBORDER make the 8 of
    // kSizingBorder.
    case SM_CYFRAME:
        return kSizingBorder / 2;
    case SM_CXPADDEDBORDER:
        return kSizingBorder / 2;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return kEdge;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return kMenuHeight;
    case SM_XVIRTUALSCREEN:
        return screen.left;
    case SM_YVIRTUALSCREEN:
        return screen.top;
    case SM_CXVIRTUALSCREEN:
        return width(screen);
    case SM_CYVIRTUALSCREEN:
        return height(screen);
    case SM_CMONITORS:
        return int(all.size());
    default:
        return 0;
    }
}

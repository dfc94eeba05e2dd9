// Which widget, surface and visible state stand behind which HWND.
#pragma once

#include "velm/ui/surface.h"
#include "windows.h"

#include <QRegion>

class QMenuBar;

#include <array>
#include <vector>

namespace velm::ui {

class WindowWidget;

// One of a window's scroll bars (SB_HORZ, SB_VERT).
struct ScrollState {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
    int track = 0;
    bool set = false; // SetScrollInfo gave it values; before, the window style's defaults
};

// Geometry and show state of one window. Fields below `lock` are guarded by window_lock();
// `widget`, `track_leave`, `menu_bar`, `invalid` and `erase` belong to the GUI thread.
struct WindowRecord {
    HWND hwnd{};
    bool top_level = false;
    RECT rect{};   // window rectangle: screen coordinates, or the parent's client coordinates
    RECT normal{}; // the restored rectangle of a minimized or maximized window
    UINT show = SW_SHOWNORMAL; // SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED
    bool visible = false;
    bool hidden_with_owner = false; // hidden by SW_PARENTCLOSING
    bool visible_at_create = false;
    POINT min_position{-1, -1};
    POINT max_position{-1, -1};
    std::array<ScrollState, 2> scroll{};

    WindowWidget* widget = nullptr;
    bool track_leave = false;     // TrackMouseEvent asked for WM_MOUSELEAVE
    QMenuBar* menu_bar = nullptr; // a child of `widget` above the client area
    std::shared_ptr<WindowSurface> surface;
    QRegion invalid;
    bool erase = false;
};

using RecordPtr = std::shared_ptr<WindowRecord>;

std::unique_lock<std::mutex> window_lock();

// Any thread. Null for windows without a widget (stale, message-only or other threads').
RecordPtr find_record(HWND hwnd);
void add_record(RecordPtr record);
void remove_record(HWND hwnd);
std::vector<RecordPtr> all_records();

} // namespace velm::ui

// SetWindowPos, MoveWindow and DeferWindowPos: size, place and z-order. Several deferred windows
// move together: all of them are placed before the first one hears of it.
#include "gui_call.h"
#include "velm/win32/object.h"
#include "velm/win32/window_hooks.h"
#include "window_ops.h"
#include "window_widget.h"

#include <vector>

namespace velm::ui {
namespace {

// One requested move with the caller's values unchanged. The coordinates, sizes and insert_after
// mean something only as far as flags allow, and position() decides that.
struct Position {
    HWND hwnd;
    HWND insert_after;
    int x, y, cx, cy;
    UINT flags;
};

// Lives behind an HDWP. DeferWindowPos only adds to it; no window is touched until
// EndDeferWindowPos hands the list to place().
class DeferredPositions final : public win32::Object {
public:
    std::vector<Position> positions;
};

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Qt's stacking of the window's widget follows its move; its siblings' stay as they are.
void restack_widget(WindowRecord& record, HWND insert_after) {
    // HWND_TOP is null, so it skips the lookup and ends in raise(). A window named by insert_after
    // that has no record ends there too.
    if (insert_after == HWND_BOTTOM)
        record.widget->lower();
    else if (auto above = insert_after == HWND_TOP ? nullptr : find_record(insert_after))
        record.widget->stackUnder(above->widget);
    else
        record.widget->raise();
}

void set_topmost(WindowRecord& record, bool topmost) {
    DWORD ex = ex_style_of(record.hwnd);
    if (bool(ex & WS_EX_TOPMOST) == topmost)
        return;
    // The style bit is written for child windows too; only top-level ones go on to change their Qt
    // flags.
    SetWindowLongPtrW(record.hwnd, GWL_EXSTYLE,
                      LONG_PTR(topmost ? ex | WS_EX_TOPMOST : ex & ~DWORD(WS_EX_TOPMOST)));
    if (!record.top_level)
        return;
    record.widget->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    sync_visibility(record); // a widget whose flags change hides
}

bool change_z_order(WindowRecord& record, HWND insert_after) {
    // HWND_BOTTOM also takes the topmost bit away, but keeps its own meaning below. The two
    // topmost values become HWND_TOP once the bit is set or cleared.
    if (insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST ||
        insert_after == HWND_BOTTOM)
        set_topmost(record, insert_after == HWND_TOPMOST);
    if (insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST)
        insert_after = HWND_TOP;
    // The window list is changed first. If it refuses, the Qt stacking stays as it was and the
    // caller reports a bad handle.
    if (!win32::restack_window(record.hwnd, insert_after))
        return false;
    restack_widget(record, insert_after);
    return true;
}

// The first step of a move: the new rectangle and z-order; nullopt when a handle is bad.
std::optional<UINT> position(WindowRecord& record, const Position& p) {
    if (!(p.flags & SWP_NOZORDER) && !change_z_order(record, p.insert_after))
        return std::nullopt;
    RECT r = record.rect;
    // A move keeps the size: {10, 10, 110, 60} moved to 30, 40 becomes {30, 40, 130, 90}.
    if (!(p.flags & SWP_NOMOVE))
        r = RECT{p.x, p.y, p.x + width(r), p.y + height(r)};
    // Sizing starts from the corner the move may just have set. A negative cx or cy counts as 0,
    // so the rectangle never turns inside out.
    if (!(p.flags & SWP_NOSIZE))
        r = RECT{r.left, r.top, r.left + std::max(p.cx, 0), r.top + std::max(p.cy, 0)};
    UINT flags = move_record(record, r, p.flags);
    // While the window is minimized or maximized, normal must keep the rectangle to restore to, so
    // the new one is not copied there.
    if (!(style_of(record.hwnd) & (WS_MINIMIZE | WS_MAXIMIZE))) {
        auto lock = window_lock();
        record.normal = r;
    }
    return flags;
}

// The second step: the window hears of it, and shows or hides.
void finish(WindowRecord& record, UINT flags) {
    // The messages for the move come before the window is shown or hidden, and ShowWindow then
    // sends its own.
    notify_placed(record, flags);
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(record.hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(record.hwnd, SW_HIDE);
}

// Runs both steps on the GUI thread. A bad handle makes the result FALSE, but the other windows in
// the list are still moved.
BOOL place(const std::vector<Position>& positions) {
    return BOOL(call_on_gui_thread([&]() -> LRESULT {
        // The shared pointers keep the records alive while message handlers run, even if one of
        // them destroys a window later in the list.
        std::vector<std::pair<RecordPtr, UINT>> moved;
        BOOL ok = TRUE;
        for (const auto& p : positions) {
            auto record = find_record(p.hwnd);
            if (!record) {
                if (!IsWindow(p.hwnd))
                    ok = fail(ERROR_INVALID_WINDOW_HANDLE);
                continue; // a window without a widget has nothing to move
            }
            if (auto flags = position(*record, p))
                moved.emplace_back(record, *flags);
            else
                ok = fail(ERROR_INVALID_WINDOW_HANDLE);
        }
        for (auto& [record, flags] : moved)
            if (IsWindow(record->hwnd))
                finish(*record, flags);
        return ok;
    }));
}

} // namespace
} // namespace velm::ui

using namespace velm;
using namespace velm::ui;

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                         UINT uFlags) {
    return place({Position{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags}});
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    // SWP_NOZORDER matters here: without it the null insert_after would be read as HWND_TOP and
    // raise the window.
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

HDWP WINAPI BeginDeferWindowPos(int nNumWindows) {
    if (nNumWindows < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto deferred = std::make_shared<DeferredPositions>();
    // The count only reserves space; more windows than that may be deferred.
    deferred->positions.reserve(size_t(nNumWindows));
    return static_cast<HDWP>(win32::insert_handle(deferred));
}

HDWP WINAPI DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx,
                           int cy, UINT uFlags) {
    auto deferred = win32::lookup_handle_as<DeferredPositions>(hWinPosInfo);
    if (!deferred) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!IsWindow(hWnd)) { // the whole record is given up
        win32::remove_handle(hWinPosInfo);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A window has at most one entry, and the last call wins. It also moves to the end: deferring
    // A, B and A again leaves B, A.
    std::erase_if(deferred->positions, [&](const Position& p) { return p.hwnd == hWnd; });
    deferred->positions.push_back(Position{hWnd, hWndInsertAfter, x, y, cx, cy, uFlags});
    return hWinPosInfo;
}

BOOL WINAPI EndDeferWindowPos(HDWP hWinPosInfo) {
    auto deferred = win32::lookup_handle_as<DeferredPositions>(hWinPosInfo);
    // The handle is given up before anything moves, so it is spent even when place() fails. The
    // local shared pointer keeps the list alive until then.
    if (!deferred || !win32::remove_handle(hWinPosInfo)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return place(deferred->positions);
}

// The scroll bars' values of windows with WS_HSCROLL or WS_VSCROLL: 32-bit ranges and positions;
// the position stays within [min, max - page + 1]. A range that leaves nothing to scroll hides the
// bar (or, with SIF_DISABLENOSCROLL, disables it); one that does shows it.
#include "gui_call.h"
#include "scroll_bars.h"
#include "window_ops.h"

#include <algorithm>

namespace velm::ui {
namespace {

// Runs `op` on the bar's state under the window lock; false for stale windows and bad bars.
template <class Op> bool with_bar(HWND hwnd, int bar, Op op) {
    auto record = find_record(hwnd);
    if (!record || (bar != SB_HORZ && bar != SB_VERT)) {
        // A stale window is reported before a bad bar.
        SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    DWORD style = style_of(hwnd);
    auto lock = window_lock();
    auto& state = record->scroll[size_t(bar)];
    // A window with the style bit has a usable bar before any values are set. Without the bit the
    // state stays unset, which makes `GetScrollInfo` fail.
    if (!state.set && (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)))
        state = ScrollState{0, 100, 0, 0, 0, true};
    // `op` runs with the lock held, so it should only read or write the state and leave messages
    // and widget work for later.
    op(state);
    return true;
}

// For 0 to 100 with a page of 10 the last position is 100 - 9 = 91; with no page it is 100. The
// last position is raised to `min` if it would be lower, so the clamp bounds stay in order.
int clamp_position(const ScrollState& s, long long pos) {
    long long last = s.max - std::max<long long>((long long)s.page - 1, 0);
    return int(std::clamp<long long>(pos, s.min, std::max<long long>(last, s.min)));
}

// The order matters: the page is limited by the new range, and the position by both. It is clamped
// even without SIF_POS, as a smaller range can leave it outside: at 91 with a page of 10, a new
// range of 0 to 50 moves it to 41.
void apply(ScrollState& s, const SCROLLINFO& info) {
    s.set = true;
    if (info.fMask & SIF_RANGE) {
        s.min = info.nMin;
        s.max = std::max(info.nMax, info.nMin);
    }
    long long span = (long long)s.max - s.min + 1;
    if (info.fMask & SIF_PAGE)
        s.page = UINT(std::min<long long>(info.nPage, span));
    if (info.fMask & SIF_POS)
        s.pos = info.nPos;
    s.pos = clamp_position(s, s.pos);
    // Any change, even of the page alone, ends the separate drag position, so SIF_TRACKPOS reads
    // the current one again.
    s.track = s.pos;
}

// The bar shown, hidden or redrawn for its new values.
void show_values(HWND hwnd, int bar, UINT mask, bool can_scroll) {
    call_on_gui_thread([&]() -> LRESULT {
        DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
        // Position changes leave the style alone. With SIF_DISABLENOSCROLL, a range that can't
        // scroll does too, and the update disables the bar instead of removing it.
        if (!(mask & (SIF_RANGE | SIF_PAGE)) || (!can_scroll && (mask & SIF_DISABLENOSCROLL)))
            show_scroll_bars(hwnd, 0, true); // only redrawn
        else
            show_scroll_bars(hwnd, bit, can_scroll);
        return 0;
    });
}

// `pos` gets the clamped position and is left untouched on failure.
bool set_info(HWND hwnd, int bar, const SCROLLINFO& info, int* pos) {
    bool can_scroll = false;
    bool ok = with_bar(hwnd, bar, [&](ScrollState& s) {
        apply(s, info);
        *pos = s.pos;
        can_scroll = scrollable(s);
    });
    // Done after `with_bar` has released the lock, because updating the widgets takes it again on
    // the GUI thread.
    if (ok)
        show_values(hwnd, bar, info.fMask, can_scroll);
    return ok;
}

} // namespace
} // namespace velm::ui

using namespace velm::ui;

// Returns the position after clamping, which may differ from the one asked for, or 0 on failure.
// The redraw flag is ignored.
int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL) {
    int pos = 0;
    if (!lpsi)
        SetLastError(ERROR_INVALID_PARAMETER);
    else
        set_info(hwnd, nBar, *lpsi, &pos);
    return pos;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
    if (!lpsi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool has_bar = false;
    bool ok = with_bar(hwnd, nBar, [&](const ScrollState& s) {
        // The requested fields are filled in even when the bar was never set up, but the call then
        // returns FALSE.
        has_bar = s.set;
        if (lpsi->fMask & SIF_RANGE) {
            lpsi->nMin = s.min;
            lpsi->nMax = s.max;
        }
        if (lpsi->fMask & SIF_PAGE)
            lpsi->nPage = s.page;
        if (lpsi->fMask & SIF_POS)
            lpsi->nPos = s.pos;
        if (lpsi->fMask & SIF_TRACKPOS)
            lpsi->nTrackPos = s.track;
    });
    return ok && has_bar;
}

int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL) {
    // The old position is read before the change, under a lock of its own. A result of 0 can mean
    // either that position or a failure.
    int old = GetScrollPos(hWnd, nBar), pos = 0;
    SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, nPos, 0};
    return set_info(hWnd, nBar, info, &pos) ? old : 0;
}

int WINAPI GetScrollPos(HWND hWnd, int nBar) {
    SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hWnd, nBar, &info) ? info.nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL) {
    int pos = 0;
    // The page stays, cut down if the new range is shorter. A range with nothing to scroll, such
    // as 0 to 0, also hides the bar.
    SCROLLINFO info{sizeof(info), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    return set_info(hWnd, nBar, info, &pos);
}

BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
    SCROLLINFO info{sizeof(info), SIF_RANGE, 0, 0, 0, 0, 0};
    // On failure neither output is written.
    if (!lpMinPos || !lpMaxPos || !GetScrollInfo(hWnd, nBar, &info))
        return FALSE;
    *lpMinPos = info.nMin;
    *lpMaxPos = info.nMax;
    return TRUE;
}

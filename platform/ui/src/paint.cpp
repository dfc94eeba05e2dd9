// InvalidateRect, ValidateRect, UpdateWindow, RedrawWindow, BeginPaint and EndPaint.
#include "paint.h"

#include "gui_call.h"
#include "sys_colors.h"
#include "velm/ui/gui_thread.h"
#include "window_widget.h"

#include <QPainter>

#include <unordered_map>

namespace velm::ui {
namespace {

// A BeginPaint in progress: the surface stays locked until EndPaint.
struct PaintPass {
    // Declared before `painter` so that it is destroyed after it: a pass dropped without EndPaint
    // still ends painting before the surface is unlocked.
    std::unique_lock<std::mutex> surface_lock;
    QPainter painter;
    // Null when create_painter_dc supplies no DC; the pass is still open then.
    HDC hdc{};
    // The area being painted, in client coordinates. It is kept here because BeginPaint clears the
    // record's own region.
    QRegion region;
};

// GUI thread only.
std::unordered_map<HWND, std::unique_ptr<PaintPass>>& passes() {
    static std::unordered_map<HWND, std::unique_ptr<PaintPass>> map;
    return map;
}

QRect client_rect(const WindowRecord& record) {
    auto lock = window_lock();
    return QRect(QPoint(0, 0), record.surface->image().size());
}

QRect to_qrect(const RECT& r) {
    // RECT's right and bottom lie outside the area, while QRect's corners lie inside it: {0, 0,
    // 10, 10} becomes corners (0, 0) and (9, 9), still 10 wide.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

RECT to_rect(const QRect& r) {
    return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void invalidate(WindowRecord& record, const RECT* rect, bool erase) {
    QRect client = client_rect(record);
    // A null rect means the whole client area. Others are clipped: in a 100x50 client, {90, 40,
    // 120, 60} adds just {90, 40, 100, 50}.
    record.invalid += rect ? to_qrect(*rect).intersected(client) : client;
    // An erase request sticks until the region is painted or fully validated; a later call without
    // `erase` does not cancel it.
    record.erase = record.erase || erase;
    if (record.widget)
        record.widget->update();
}

void validate(WindowRecord& record, const RECT* rect) {
    if (rect)
        record.invalid -= to_qrect(*rect);
    else
        record.invalid = QRegion();
    // The pending erase belongs to the region, so it goes once nothing is left to paint;
    // validating a part keeps it.
    if (record.invalid.isEmpty())
        record.erase = false;
}

// Runs `op` on the window's record on the GUI thread; FALSE for stale and widgetless windows.
BOOL with_record(HWND hwnd, const std::function<void(WindowRecord&)>& op) {
    return call_on_gui_thread([&]() -> LRESULT {
        auto record = find_record(hwnd);
        if (!record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // TRUE says that the record was found, not that `op` had anything to do.
        op(*record);
        return TRUE;
    });
}

} // namespace

void paint_window(WindowRecord& record) {
    SendMessageW(record.hwnd, WM_PAINT, 0, 0);
    // BeginPaint has normally cleared both already. Without this, a procedure that skips
    // BeginPaint would leave the region pending for the next UpdateWindow.
    record.invalid = QRegion();
    record.erase = false;
}

bool erase_background(HWND hwnd, HDC hdc) {
    auto brush = brush_of(reinterpret_cast<HBRUSH>(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND)));
    return brush && fill_update_region(hwnd, hdc, *brush);
}

bool fill_update_region(HWND hwnd, HDC hdc, const QBrush& brush) {
    auto it = passes().find(hwnd);
    // Two null DCs compare equal, so filling also works in a pass that got no DC.
    if (it == passes().end() || it->second->hdc != hdc)
        return false;
    auto& pass = *it->second;
    // The bounding box may cover more than the region; the clip set in BeginPaint keeps the brush
    // inside it.
    pass.painter.fillRect(pass.region.boundingRect(), brush);
    return true;
}

} // namespace velm::ui

using namespace velm::ui;

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    return with_record(hWnd, [&](WindowRecord& r) { invalidate(r, lpRect, bErase); });
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
    return with_record(hWnd, [&](WindowRecord& r) { validate(r, lpRect); });
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
    return with_record(hWnd, [](WindowRecord& r) {
        if (!r.invalid.isEmpty() && IsWindowVisible(r.hwnd))
            paint_window(r);
    });
}

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN, UINT flags) {
    return with_record(hWnd, [&](WindowRecord& r) {
        if (flags & RDW_INVALIDATE)
            invalidate(r, lprcUpdate, flags & RDW_ERASE);
        // Runs after invalidation, so with both flags the rectangle ends up valid, and before the
        // immediate paint, which acts on the final region.
        if (flags & RDW_VALIDATE)
            validate(r, lprcUpdate);
        if ((flags & RDW_UPDATENOW) && !r.invalid.isEmpty() && IsWindowVisible(r.hwnd))
            paint_window(r);
    });
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    auto record = GuiThread::is_gui_thread() ? find_record(hWnd) : nullptr;
    // A second BeginPaint before EndPaint is refused: it would lock the same surface mutex again
    // on this thread.
    if (!record || !lpPaint || passes().count(hWnd)) {
        SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto pass = std::make_unique<PaintPass>();
    QRegion region = record->invalid.isEmpty() ? QRegion(client_rect(*record)) : record->invalid;
    bool erase = record->erase;
    record->invalid = QRegion();
    record->erase = false;
    pass->surface_lock = std::unique_lock(record->surface->mutex());
    pass->painter.begin(&record->surface->image());
    pass->painter.setClipRegion(region);
    pass->region = region;
    // The DC gets the painter's address, which stays put because the pass lives on the heap and
    // moving the unique_ptr does not move it.
    pass->hdc = create_painter_dc(&pass->painter);
    HDC hdc = pass->hdc;
    // Must be stored before WM_ERASEBKGND is sent, since fill_update_region looks the pass up
    // here.
    passes()[hWnd] = std::move(pass);

    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = hdc;
    lpPaint->rcPaint = to_rect(region.boundingRect());
    // A zero answer to WM_ERASEBKGND means the background was not erased, so fErase becomes TRUE
    // and leaves that to the caller.
    lpPaint->fErase =
        erase ? !SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) : FALSE;
    return hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT*) {
    auto it = passes().find(hWnd);
    if (it == passes().end())
        return FALSE;
    auto pass = std::move(it->second);
    passes().erase(it);
    // Teardown order matters: the DC refers to the painter and the painter to the locked image, so
    // they go in that order before the unlock.
    if (pass->hdc)
        release_painter_dc(pass->hdc);
    pass->painter.end();
    pass->surface_lock.unlock();
    if (auto record = find_record(hWnd); record && record->widget) {
        auto* widget = record->widget;
        // The region is in client coordinates and the widget's update wants its own: with an
        // offset of (4, 24), client point (0, 0) becomes (4, 24).
        widget->update(pass->region.translated(widget->client_offset()));
    }
    return TRUE;
}

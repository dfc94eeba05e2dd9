/*
 * Computes from style bits and a menu flag how much frame surrounds a client area, and converts
 * between rectangles with and without it.
 */
#include "frame_metrics.h"

#include <algorithm>

namespace velm::ui {

RECT frame_insets(DWORD style, DWORD ex_style, bool menu) {
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask must match; one of the
    // bits alone is only a border.
    bool caption = (style & WS_CAPTION) == WS_CAPTION;
    int border = 0;
    if (style & WS_THICKFRAME)
        border = kSizingBorder;
    else if (caption || (style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME))
        border = kFixedBorder;
    else if (style & WS_BORDER)
        border = kThinBorder;
    // Edges add to the border chosen above, on all four sides.
    if (ex_style & WS_EX_CLIENTEDGE)
        border += kEdge;
    if (ex_style & WS_EX_STATICEDGE)
        border += kThinBorder;
    int top = border;
    if (caption)
        top += (ex_style & WS_EX_TOOLWINDOW) ? kToolCaptionHeight : kCaptionHeight;
    if (menu)
        top += kMenuHeight;
    return RECT{border, top, border, border};
}

RECT client_of(const RECT& window, DWORD style, DWORD ex_style, bool menu) {
    RECT in = frame_insets(style, ex_style, menu);
    RECT client{window.left + in.left, window.top + in.top, window.right - in.right,
                window.bottom - in.bottom};
    if (style & WS_VSCROLL)
        client.right -= kScrollBarSize;
    if (style & WS_HSCROLL)
        client.bottom -= kScrollBarSize;
    // A window smaller than its frame gets an empty client area, not an inverted one.
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

// Reverses only the scroll bar part of client_of; the frame is not added.
RECT with_scroll_bars(const RECT& client, DWORD style) {
    RECT r = client;
    if (style & WS_VSCROLL)
        r.right += kScrollBarSize;
    if (style & WS_HSCROLL)
        r.bottom += kScrollBarSize;
    return r;
}

} // namespace velm::ui

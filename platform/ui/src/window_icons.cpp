/*
 * Keeps two icon handles per window and answers the icon messages from them. window_icon_message
 * finds the window's record and reads or replaces a handle; after a change to a top-level window,
 * show_icon puts the big icon, or else the small one, on the widget.
 */
#include "window_icons.h"

#include "resources/icon.h"
#include "window_registry.h"
#include "window_widget.h"

#include <QIcon>
#include <QPixmap>

namespace velm::ui {
namespace {

// The icons live as properties of the window's widget, so they go with it.
const char* property_name(WPARAM kind) {
    return kind == ICON_BIG ? "velm_icon_big" : "velm_icon_small";
}

HICON stored_icon(const WindowRecord& record, WPARAM kind) {
    // A property never set converts to 0, so it reads as a null icon.
    return reinterpret_cast<HICON>(
        record.widget->property(property_name(kind)).value<qulonglong>());
}

void show_icon(const WindowRecord& record) {
    HICON shown = stored_icon(record, ICON_BIG);
    if (!shown)
        shown = stored_icon(record, ICON_SMALL);
    auto icon = icon_of(shown);
    // With no icon found, the empty QIcon removes the one shown before.
    record.widget->setWindowIcon(icon ? QIcon(QPixmap::fromImage(icon->image)) : QIcon());
}

} // namespace

LRESULT window_icon_message(HWND hwnd, UINT msg, WPARAM kind, LPARAM icon) {
    auto record = find_record(hwnd);
    if (!record || !record->widget)
        return 0;
    if (msg == WM_GETICON) {
        HICON found = stored_icon(*record, kind == ICON_BIG ? ICON_BIG : ICON_SMALL);
        if (!found && kind == ICON_SMALL2)
            found = stored_icon(*record, ICON_BIG);
        return reinterpret_cast<LRESULT>(found);
    }
    // Kinds other than ICON_BIG are stored in the small slot.
    const WPARAM slot = kind == ICON_BIG ? ICON_BIG : ICON_SMALL;
    HICON previous = stored_icon(*record, slot);
    record->widget->setProperty(property_name(slot), QVariant::fromValue(qulonglong(icon)));
    if (record->top_level)
        show_icon(*record);
    return reinterpret_cast<LRESULT>(previous);
}

} // namespace velm::ui

// SetCursor, GetCursor and GetCursorPos. The current cursor shows over every window
// of the process until the next SetCursor; SetCursor(NULL) hides it.
#include "cursor.h"
#include "gui_call.h"
#include "resources/icon.h"

#include "velm/ui/gui_thread.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>

namespace velm::ui {
namespace {

HCURSOR current = nullptr; // GUI thread

QCursor qcursor(const Icon* cursor) {
    if (!cursor)
        return QCursor(Qt::BlankCursor);
    if (cursor->shape)
        return QCursor(*cursor->shape);
    return QCursor(QPixmap::fromImage(cursor->image), cursor->hot_spot.x(), cursor->hot_spot.y());
}

} // namespace

void reset_cursor() {
    current = nullptr;
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

} // namespace velm::ui

using namespace velm::ui;

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    if (!GuiThread::is_gui_thread())
        return nullptr;
    auto cursor = icon_of(hCursor);
    if (hCursor && !cursor)
        return current; // a stale handle changes nothing
    HCURSOR old = std::exchange(current, hCursor);
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(qcursor(cursor.get()));
    else
        QGuiApplication::setOverrideCursor(qcursor(cursor.get()));
    return old;
}

HCURSOR WINAPI GetCursor(void) {
    return GuiThread::is_gui_thread() ? current : nullptr;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool got = false; // false without a GUI thread
    call_on_gui_thread([&] {
        QPoint at = QCursor::pos();
        *lpPoint = POINT{at.x(), at.y()};
        got = true;
        return LRESULT(0);
    });
    return got;
}

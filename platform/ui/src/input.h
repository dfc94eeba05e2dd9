// Qt input as window messages.
#pragma once

#include "windows.h"

#include <QPoint>
#include <Qt>

class QKeyEvent;
class QMouseEvent;

namespace velm::ui {

// The virtual-key code of a Qt key (the keypad's own codes with KeypadModifier), 0 when there is
// none.
UINT virtual_key(int qt_key, Qt::KeyboardModifiers modifiers);
// The WM_ mouse message of a Qt mouse event; 0 for buttons that have none.
UINT mouse_message(const QMouseEvent& event);
// The MK_ bits of a mouse event's buttons and modifiers.
WPARAM mouse_key_state(const QMouseEvent& event);

// Runs each message for a key press (WM_KEYDOWN or WM_SYSKEYDOWN, then WM_CHAR per character)
// or release through the message path.
void send_key(HWND hwnd, const QKeyEvent& event, bool press);

// Runs one mouse message at `client` (client coordinates) through the message path.
void send_mouse(HWND hwnd, UINT message, const QMouseEvent& event, QPoint client);

} // namespace velm::ui

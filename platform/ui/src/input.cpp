/*
 * Turns Qt key and mouse events into win32 messages and passes them straight to process_message,
 * so they meet pre_translate and dispatch without entering the queue. send_key maps the key
 * through virtual_key and builds the lParam itself; send_mouse takes a message already chosen, as
 * mouse_message does, and adds the key state and position.
 */
#include "input.h"

#include "velm/ui/gui_thread.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace velm::ui {
namespace {

struct KeyPair {
    int qt;
    UINT vk;
};

constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},     {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Escape, VK_ESCAPE},   {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},       {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Plus, VK_OEM_PLUS},   {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Minus, VK_OEM_MINUS}, {Qt::Key_Underscore, VK_OEM_MINUS},
};

// The numeric keypad's keys, which Qt marks with KeypadModifier; its digits are apart.
constexpr KeyPair kKeypad[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},      {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL}, {Qt::Key_Slash, VK_DIVIDE},
};

template <size_t N> UINT find_key(const KeyPair (&pairs)[N], int qt_key) {
    for (const auto& pair : pairs)
        if (pair.qt == qt_key)
            return pair.vk;
    return 0;
}

void run(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    MSG msg{hwnd, message, wparam, lparam, GetTickCount(), {}};
    process_message(msg);
}

} // namespace

UINT virtual_key(int qt_key, Qt::KeyboardModifiers modifiers) {
    // The keypad goes first because Qt gives its keys the same codes as the main ones: Key_Plus is
    // VK_ADD here but VK_OEM_PLUS below. Keypad keys without an entry, such as Enter, fall through
    // to the general table.
    if (modifiers & Qt::KeypadModifier) {
        if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
            return VK_NUMPAD0 + UINT(qt_key - Qt::Key_0);
        if (UINT vk = find_key(kKeypad, qt_key))
            return vk;
    }
    if ((qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) ||
        (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z))
        return UINT(qt_key); // the same ASCII codes
    // Both ranges are contiguous: Key_F5 gives VK_F1 + 4, which is VK_F5.
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24)
        return VK_F1 + UINT(qt_key - Qt::Key_F1);
    return find_key(kKeys, qt_key);
}

UINT mouse_message(const QMouseEvent& event) {
    if (event.type() == QEvent::MouseMove)
        return WM_MOUSEMOVE;
    int index = event.button() == Qt::LeftButton     ? 0
                : event.button() == Qt::RightButton  ? 1
                : event.button() == Qt::MiddleButton ? 2
                                                     : -1;
    if (index < 0)
        return 0;
    // A button event that is neither a press nor a release counts as a double click.
    UINT first = event.type() == QEvent::MouseButtonPress     ? WM_LBUTTONDOWN
                 : event.type() == QEvent::MouseButtonRelease ? WM_LBUTTONUP
                                                              : WM_LBUTTONDBLCLK;
    // Each button's messages lie three codes after the previous button's: a middle release is
    // 0x0202 + 2 * 3 = 0x0208, WM_MBUTTONUP.
    return first + UINT(index) * (WM_RBUTTONDOWN - WM_LBUTTONDOWN);
}

WPARAM mouse_key_state(const QMouseEvent& event) {
    WPARAM state = 0;
    auto buttons = event.buttons();
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (event.modifiers() & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (event.modifiers() & Qt::ControlModifier)
        state |= MK_CONTROL;
    return state;
}

void send_key(HWND hwnd, const QKeyEvent& event, bool press) {
    UINT vk = virtual_key(event.key(), event.modifiers());
    bool alt = event.modifiers() & Qt::AltModifier;
    // The low bits hold a repeat count of 1, bit 30 says the key was already down, bit 31 marks a
    // release and bit 29 Alt. A release with Alt held is 0xC0000001 | 0x20000000 = 0xE0000001.
    LPARAM flags = press ? (event.isAutoRepeat() ? 0x40000001 : 1) : LPARAM(0xC0000001);
    if (alt)
        flags |= 0x20000000;
    if (vk)
        run(hwnd, press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP), vk,
            flags);
    if (!press)
        return;
    // Runs even when vk is 0, so text from keys without a virtual-key code still arrives, one
    // message per UTF-16 unit.
    for (QChar c : event.text())
        if (c.unicode() != 0x7f) // Delete has no character
            run(hwnd, alt ? WM_SYSCHAR : WM_CHAR, c.unicode(), flags);
}

void send_mouse(HWND hwnd, UINT message, const QMouseEvent& event, QPoint client) {
    // Each coordinate keeps its low 16 bits, so x = -5 travels as 0xFFFB and must be read back as
    // signed.
    run(hwnd, message, mouse_key_state(event), MAKELPARAM(client.x(), client.y()));
}

} // namespace velm::ui

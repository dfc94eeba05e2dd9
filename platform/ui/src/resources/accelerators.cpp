// Accelerator tables and TranslateAcceleratorW: a key down (virtual keys, with the modifier
// state) or a character (ASCII entries) that matches an entry becomes WM_COMMAND with 1 in the
// high word of wParam.
#include "resource_registry.h"

#include "velm/win32/object.h"
#include "velm_menus.h"

#include <QGuiApplication>

#include <cstring>

namespace velm::ui {
namespace {

class AcceleratorTable final : public win32::Object {
public:
    // Kept in table order, which decides between entries that match the same key: the first one
    // wins.
    std::vector<ACCEL> entries;
};

HACCEL insert_table(std::vector<ACCEL> entries) {
    auto table = std::make_shared<AcceleratorTable>();
    table->entries = std::move(entries);
    return static_cast<HACCEL>(win32::insert_handle(std::move(table)));
}

// Uses the same bits as ACCEL::fVirt, so the result can be compared with an entry directly. It
// reads Qt's current keyboard state, not anything stored in the message.
BYTE modifier_state() {
    auto mods = QGuiApplication::keyboardModifiers();
    BYTE state = 0;
    if (mods & Qt::ShiftModifier)
        state |= FSHIFT;
    if (mods & Qt::ControlModifier)
        state |= FCONTROL;
    if (mods & Qt::AltModifier)
        state |= FALT;
    return state;
}

bool matches(const ACCEL& a, const MSG& msg, BYTE modifiers) {
    bool key_down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    bool character = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
    // Modifiers must be equal, not merely included: an FVIRTKEY | FCONTROL entry does not fire
    // while Shift is held as well. The mask removes FVIRTKEY and other bits that are not modifiers
    // before comparing.
    if (a.fVirt & FVIRTKEY)
        return key_down && a.key == msg.wParam &&
               (a.fVirt & (FSHIFT | FCONTROL | FALT)) == modifiers;
    // ASCII entries: the character itself; Alt must match, Shift and Control are in the code.
    bool alt = msg.message == WM_SYSCHAR;
    return character && a.key == msg.wParam && bool(a.fVirt & FALT) == alt;
}

} // namespace
} // namespace velm::ui

using namespace velm::ui;
using velm::win32::lookup_handle_as;
namespace win32 = velm::win32;

HACCEL WINAPI LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR lpTableName) {
    auto data = resource_data(hInstance, RT_ACCELERATOR, lpTableName);
    std::vector<ACCEL> entries;
    // Entries take 8 bytes: flags, key and command as little-endian words, then two bytes that are
    // not read. A trailing piece shorter than 8 bytes is ignored.
    for (size_t at = 0; at + 8 <= data.size(); at += 8) {
        WORD flags = WORD(data[at] | (data[at + 1] << 8));
        // The mask keeps the end mark out of fVirt: flags 0x89 give 0x09, FVIRTKEY | FCONTROL, and
        // the 0x80 bit then ends the loop.
        entries.push_back({BYTE(flags & 0x7F), WORD(data[at + 2] | (data[at + 3] << 8)),
                           WORD(data[at + 4] | (data[at + 5] << 8))});
        if (flags & 0x80)
            break;
    }
    if (entries.empty())
        return nullptr;
    return insert_table(std::move(entries));
}

HACCEL WINAPI CreateAcceleratorTableW(LPACCEL paccel, int cAccel) {
    if (!paccel || cAccel <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Copies the caller's array, which need not outlive this call.
    return insert_table({paccel, paccel + cAccel});
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel) {
    // The typed lookup keeps a handle of another kind, such as a menu, from being removed here.
    if (!win32::lookup_handle_as<AcceleratorTable>(hAccel)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return win32::remove_handle(hAccel);
}

int WINAPI CopyAcceleratorTableW(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
    auto table = win32::lookup_handle_as<AcceleratorTable>(hAccelSrc);
    if (!table) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A null destination asks for the number of entries, so that the caller can size its array.
    if (!lpAccelDst)
        return int(table->entries.size());
    int n = std::min(cAccelEntries, int(table->entries.size()));
    std::copy_n(table->entries.begin(), std::max(n, 0), lpAccelDst);
    return n;
}

int WINAPI TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
    auto table = win32::lookup_handle_as<AcceleratorTable>(hAccTable);
    if (!table || !lpMsg || !IsWindow(hWnd)) {
        SetLastError(table ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_HANDLE);
        return 0;
    }
    BYTE modifiers = modifier_state();
    for (const auto& a : table->entries)
        if (matches(a, *lpMsg, modifiers)) {
            // Command 0x65 arrives as wParam 0x00010065. The send finishes before 1 is returned,
            // which tells the message loop that the message has been used up.
            SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
            return 1;
        }
    return 0;
}

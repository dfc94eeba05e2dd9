// Keyboard navigation of dialogs: Tab and Shift+Tab over WS_TABSTOP items, arrow keys within a
// WS_GROUP group (an automatic radio button is clicked as focus reaches it), Enter for the
// focused push button or the default one, Esc for IDCANCEL.
#include "dialog_state.h"

#include <QGuiApplication>

#include <vector>

namespace velm::ui {
namespace {

DWORD style_of_item(HWND hwnd) {
    return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
}

// WS_VISIBLE must be set and WS_DISABLED clear; only the item's own style is looked at.
bool can_focus(HWND hwnd) {
    return (style_of_item(hwnd) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE;
}

// A snapshot of the direct children in z-order, which serves as the tab order.
std::vector<HWND> children(HWND dialog) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        out.push_back(c);
    return out;
}

// The item after (or before) `from` in `items`, cyclically, that `accept` takes.
template <class Accept>
HWND step(const std::vector<HWND>& items, HWND from, bool previous, Accept accept) {
    if (items.empty())
        return nullptr;
    size_t n = items.size();
    // An unknown or null `from` counts as the last item, so going forward starts at item 0.
    size_t at = n - 1;
    for (size_t i = 0; i < n; ++i)
        if (items[i] == from)
            at = i;
    // Going back from nobody starts at the last item: with at = 0 and k = 1 the index is n - 1.
    if (previous && !from)
        at = 0;
    // k runs up to n, so `from` itself is tried last and may be the answer. With n = 4 and at = 1,
    // going back tries 0, 3, 2, 1; adding n - k keeps the unsigned index from wrapping below zero.
    for (size_t k = 1; k <= n; ++k) {
        HWND candidate = items[(at + (previous ? n - k : k)) % n];
        if (accept(candidate))
            return candidate;
    }
    return nullptr;
}

// The items of the group `item` belongs to, in order.
std::vector<HWND> group_of(HWND dialog, HWND item) {
    auto all = children(dialog);
    std::vector<HWND> group;
    bool found = false;
    for (HWND c : all) {
        // A WS_GROUP item opens a group. With A and C marked in A B C D, asking for B stops at C
        // with A, B; asking for D drops A, B at C and returns C, D.
        if (style_of_item(c) & WS_GROUP) {
            if (found)
                break;
            group.clear();
        }
        group.push_back(c);
        found |= c == item;
    }
    return found ? group : std::vector<HWND>{item};
}

// `msg` lets the control answer for that very key; null asks for its general kind.
LRESULT dialog_code(HWND control, MSG* msg) {
    return control ? SendMessageW(control, WM_GETDLGCODE, msg ? msg->wParam : 0,
                                  reinterpret_cast<LPARAM>(msg))
                   : 0;
}

bool is_auto_radio(HWND hwnd) {
    // The type bits mean other things in other window classes, so the control must also report
    // itself as a radio button.
    return (style_of_item(hwnd) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
           (dialog_code(hwnd, nullptr) & DLGC_RADIOBUTTON);
}

// Tab into a group of radio buttons lands on its checked one.
HWND checked_in_group(HWND dialog, HWND item) {
    if (!(dialog_code(item, nullptr) & DLGC_RADIOBUTTON))
        return item;
    for (HWND c : group_of(dialog, item))
        if ((dialog_code(c, nullptr) & DLGC_RADIOBUTTON) && can_focus(c) &&
            SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return c;
    return item;
}

void focus(HWND dialog, HWND item) {
    if (!item)
        return;
    SetFocus(item);
    // The dialog's WM_SETFOCUS handling gives the focus back to this item later.
    if (auto state = dialog_state(dialog))
        state->last_focus = item;
}

void press(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    // A disabled button swallows the key, but a missing one still sends the command with a null
    // handle, so Esc arrives as IDCANCEL even without a Cancel button.
    if (button && !IsWindowEnabled(button))
        return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void enter(HWND dialog, HWND focused) {
    if (focused && (dialog_code(focused, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        press(dialog, GetDlgCtrlID(focused));
        return;
    }
    LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    press(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
}

} // namespace
} // namespace velm::ui

using namespace velm::ui;

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!IsWindow(hDlg))
        return nullptr;
    HWND next = step(children(hDlg), hCtl, bPrevious,
                     [](HWND c) { return can_focus(c) && (style_of_item(c) & WS_TABSTOP); });
    return next ? next : hCtl;
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!IsWindow(hDlg) || !hCtl)
        return nullptr;
    HWND next = step(group_of(hDlg, hCtl), hCtl, bPrevious, can_focus);
    return next ? next : hCtl;
}

// TRUE means the message is used up and the caller must not dispatch it.
BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
    if (!lpMsg || !IsWindow(hDlg) || !in_dialog(hDlg, lpMsg->hwnd))
        return FALSE;
    bool key = lpMsg->message == WM_KEYDOWN;
    bool character = lpMsg->message == WM_CHAR;
    if (!key && !character)
        return FALSE;
    WPARAM k = lpMsg->wParam;
    // A key sent to the dialog itself has no focused item: Tab starts from an end of the list and
    // arrows are left alone.
    HWND focused = lpMsg->hwnd != hDlg ? lpMsg->hwnd : nullptr;
    LRESULT code = dialog_code(focused, lpMsg);
    if (code & DLGC_WANTALLKEYS)
        return FALSE;
    // WM_KEYDOWN already acted on these keys; their characters would otherwise reach the control
    // as well.
    if (character) // the characters of the keys handled below
        return (k == u'\t' && !(code & DLGC_WANTTAB)) || k == u'\r' || k == 0x1B;
    bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    switch (k) {
    case VK_TAB:
        if (code & DLGC_WANTTAB)
            return FALSE;
        focus(hDlg, checked_in_group(hDlg, GetNextDlgTabItem(hDlg, focused, shift)));
        return TRUE;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if ((code & DLGC_WANTARROWS) || !focused)
            return FALSE;
        HWND next = GetNextDlgGroupItem(hDlg, focused, k == VK_LEFT || k == VK_UP);
        focus(hDlg, next);
        // A group with one usable item steps back to itself, and that item is not clicked again.
        if (next && next != focused && is_auto_radio(next))
            SendMessageW(next, BM_CLICK, 0, 0);
        return TRUE;
    }
    case VK_RETURN:
        enter(hDlg, focused);
        return TRUE;
    case VK_ESCAPE:
        press(hDlg, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

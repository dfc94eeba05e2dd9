/*
 * Chooses the owner window for dialogs and message boxes, falling back to the main window, or null
 * without one.
 */
#include "owner.h"

#include "velm/mfc/app.h"

namespace velm::mfc {

HWND dialog_owner(CWnd* parent) {
    CWnd* owner = parent ? parent : AfxGetMainWnd();
    return owner ? owner->m_hWnd : nullptr;
}

HWND message_box_owner() {
    if (HWND focus = ::GetFocus())
        return ::GetAncestor(focus, GA_ROOT);
    return dialog_owner(nullptr);
}

} // namespace velm::mfc

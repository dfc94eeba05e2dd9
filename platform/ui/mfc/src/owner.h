// The windows the framework's modal boxes and dialogs are owned by.
#pragma once

#include "velm/mfc/wnd.h"

namespace velm::mfc {

// A dialog's owner: its parent, else the main window.
HWND dialog_owner(CWnd* parent);
// A message box's owner: the top-level window that holds the focus, else the main window.
HWND message_box_owner();

} // namespace velm::mfc

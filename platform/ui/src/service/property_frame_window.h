// The frame OleCreatePropertyFrame shows: a modal window with a button per page (more than
// one), the active page, and OK, Cancel and Apply (enabled while a page is dirty).
#pragma once

#include "velm/com/property_frame.h"

namespace velm::ui {

constexpr int kApplyButton = 0x3021;
constexpr int kFirstPageButton = 0x3100;

// Runs the frame until OK (after a successful apply), Cancel or closing. Without a GUI thread
// it only activates the first page, as the runtime's own host does.
void run_property_frame(com::PropertyFrame& frame);

} // namespace velm::ui

#pragma once

namespace velm::ui {

// Drops the current cursor and its override (the GUI thread ends).
void reset_cursor();

} // namespace velm::ui

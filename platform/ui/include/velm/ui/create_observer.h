// Where a class framework hears of each new window before its first message, to attach its
// object and route the window's messages through it.
#pragma once

#include "windows.h"

namespace velm::ui {

// Called on the creating thread after the window entered the table, before WM_NCCREATE; null
// removes it.
VELM_API void set_create_observer(void (*observer)(HWND hwnd));

// Runs the observer (the window hooks call it).
void notify_create_observer(HWND hwnd);

} // namespace velm::ui

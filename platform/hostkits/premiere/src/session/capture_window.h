// The host's capture window, for the session.
#pragma once

#include <windows.h>

namespace velm::premierehost {

// True when windows are shown on a screen (not Qt's offscreen platform).
bool display_present();
// A top-level window of that client size, shown and active when a display is present.
HWND create_capture_window(int width, int height);

} // namespace velm::premierehost

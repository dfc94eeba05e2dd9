// The monitors windows are placed on: Qt's screens, or a layout a test sets.
#pragma once

#include "windows.h"

#include <vector>

namespace velm::ui {

struct MonitorLayout {
    RECT monitor;
    RECT work;
};

// Replaces Qt's screens with `monitors` (the first is the primary); empty goes back to Qt's.
VELM_API void set_monitor_layout(std::vector<MonitorLayout> monitors);

} // namespace velm::ui

/*
 * Lists the monitors, with index 0 treated as the primary.
 */
#pragma once

#include "velm/ui/monitors.h"

namespace velm::ui {

std::vector<MonitorLayout> monitors();
RECT primary_work_area();

} // namespace velm::ui

// The steps that a device node's start and removal and its power transitions share: the
// driver's interrupt callbacks, and stopping and resuming its queues.
#pragma once

#include "wdf_device.h"

namespace velm::kernel {

// Calls the interrupts' enable (or disable) callbacks at device level and lets the line in (or
// keeps it out); disabling also waits for the device's DPC.
void enable_interrupts(Device* device, bool on);

// Stops the power-managed queues (all queues for a purge) and waits until each request the
// driver holds is acknowledged or completed.
void stop_queues(Device* device, ULONG action);

// Lets the queues dispatch again and hands the driver back the requests it acknowledged.
void resume_queues(Device* device);

} // namespace velm::kernel

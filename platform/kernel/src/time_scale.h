// VELMORA_TIME_SCALE: divides the kernel's stalls (default 1).
#pragma once

namespace velm::kernel {

unsigned time_scale();

} // namespace velm::kernel

// Test control of a device's interrupt: hold its ISR as an interrupt controller masking the line
// would, so that a test decides how many passes run before a timer or request goes on alone, and
// count the passes and the ISR's answers.
#pragma once

#include "velm_basetypes.h"

#include <cstddef>
#include <cstdint>

namespace velm::kernel::test {

// Lets the ISR of device `index` run `passes` more times, then holds it until
// resume_interrupts; the card's line is left as it is and is looked at again on resume.
VELM_API void hold_interrupts(size_t index, unsigned passes = 0);
VELM_API void resume_interrupts(size_t index);

struct InterruptCounts {
    uint64_t passes = 0;  // ISR runs since the device started
    uint64_t claimed = 0; // of which the ISR answered TRUE
};
VELM_API InterruptCounts interrupt_counts(size_t index);
// Takers waiting for the interrupt lock of device `index` while another holds it.
VELM_API unsigned interrupt_lock_waiters(size_t index);

} // namespace velm::kernel::test

// The graph's reference clock: the monotonic system time in 100-ns units, with advise requests
// that set an event once or release a semaphore every period.
#pragma once

#include <strmif.h>

namespace velm::dshow {

// A new clock with one reference.
IReferenceClock* make_system_clock();

} // namespace velm::dshow

// The graph's reference clock: the monotonic system time in 100-ns units.
#pragma once

#include <strmif.h>

namespace velm::dshow {

// A new clock with one reference. Advise requests are not supported (E_NOTIMPL): nothing in the
// system waits on the clock.
IReferenceClock* make_system_clock();

} // namespace velm::dshow

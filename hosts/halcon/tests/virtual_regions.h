// Regions of VirtualAlloc not yet released, counted across the process: the test program
// defines VirtualAlloc and VirtualFree itself (exported, so a module's calls bind to them) and
// passes every call on to the Windows layer.
#pragma once

#include <cstddef>

namespace halcon_test {

size_t live_virtual_regions();

} // namespace halcon_test

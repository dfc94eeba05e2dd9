// The acquire command: one video input object, its sets, one acquisition, the frames written and
// reported, then the object deleted and the toolbox reset.
#pragma once

#include "command_line.h"

namespace velm::imaqhost {

// The exit status: 0 done, 1 when anything failed, timed out or leaked.
int acquire(const Command& command);

// Reports kit memory still outstanding; true when there is none.
bool report_leaks();

} // namespace velm::imaqhost

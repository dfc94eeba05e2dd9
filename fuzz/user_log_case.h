// The user-mode log: TLGetErrorStrW with outside text and values as arguments of the formats
// the SDK uses, then the record written through the debugger output in each detail layout.
// Messages must be the formatted text cut to 511 characters; the layouts with a fixed reading
// must read exactly so, cut to 4095 characters.
#pragma once

#include "velm/testsupport/testsupport.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace velm::fuzz {

// Opens one log per detail layout (1 to 5, and 7 for an unknown one).
void open_user_logs(testsupport::DebugCapture& capture);
void run_user_log_case(FuzzedDataProvider& data, testsupport::DebugCapture& capture);
void close_user_logs();

} // namespace velm::fuzz

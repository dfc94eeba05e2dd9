// The SDK's own log, opened to the debugger output at the most detailed layout, so that the
// records of the SDK code under test are formatted too (the debugger output goes nowhere).
#pragma once

namespace velm::fuzz {

void open_sdk_log();

} // namespace velm::fuzz

// The request checker: faults of the driver that tests read instead of crashing on.
#pragma once

#include "velm/kernel/test_api.h"

#include <string>

namespace velm::kernel {

void report(test::ReportKind kind, std::string text);

class Request;
// Whether the driver keeps a request that nothing will end: neither queued, cancelable nor done.
bool left_pending(const Request& request);
void report_left_pending_at_removal(size_t count);

} // namespace velm::kernel

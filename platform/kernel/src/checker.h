// The request checker: faults of the driver that tests read instead of crashing on.
#pragma once

#include "velm/kernel/test_api.h"

#include <string>

namespace velm::kernel {

void report(test::ReportKind kind, std::string text);

} // namespace velm::kernel

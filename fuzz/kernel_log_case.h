// The driver's kernel log with outside text and values as arguments of the formats the driver
// uses, written to the debugger or into the memory ring; what comes out must be the records'
// lines exactly, each cut at 8191 bytes, and an overflowing ring must keep the newest bytes
// behind a line break.
#pragma once

#include "velm/testsupport/testsupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <filesystem>

namespace velm::fuzz {

// Prepares the kernel log's file directory under the fuzz home.
void prepare_kernel_log(const std::filesystem::path& home);
void run_kernel_log_case(FuzzedDataProvider& data, testsupport::DebugCapture& capture);
// Stops the kernel log's writer thread.
void close_kernel_log();

} // namespace velm::fuzz

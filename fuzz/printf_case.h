// One conversion of the Windows printf dialect, with random flags, width, precision and size
// prefix and an argument of the type the conversion takes, formatted by the user-mode layer
// (growing and bounded, narrow and wide) and by the kernel layer. They must agree with each
// other, and with the C library where the C standard defines the result.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

namespace velm::fuzz {

void run_printf_case(FuzzedDataProvider& data);

} // namespace velm::fuzz

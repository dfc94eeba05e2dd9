// What differs between the builds of the SDK: the shared library and the copies compiled into
// other deliverables. build_identity.cpp is compiled once per build with that build's options.
#pragma once

#include <windows.h>

namespace orvsdi::build {

inline constexpr char kModuleName[] = "ORVSDI";

// The log handle of every record and of the log options (ORVSDI_LOG_TAG).
DWORD log_handle();
// Converter and snap calls address port 0 whatever port they are given (ORVSDI_PORT0_RULE).
bool port0_rule();

// The module that owns the log records: the one the entry point stored, else the module that
// holds this code.
HMODULE module_handle();
void set_module_handle(HMODULE module);

} // namespace orvsdi::build

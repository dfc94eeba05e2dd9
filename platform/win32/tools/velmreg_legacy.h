// Value lines of the files earlier velmreg versions exported (UTF-8, no header line):
//
//   "LogLevel"=REG_DWORD:0x00020001
//   @=REG_SZ:"the default value"
//   "Dirs"=REG_MULTI_SZ:"c:\\a","c:\\b"
//   "Blob"=REG_BINARY:00,ff,10
//   "Odd"=hex(1):61,00            (the type in decimal)
//
// Names and strings are quoted, with \\, \" and \uXXXX (any UTF-16 code unit) as escapes.
#pragma once

#include "velm/win32/registry.h"

#include <string>
#include <string_view>

namespace velmreg {

// False with a message for a line that is not NAME=TYPE:DATA.
bool parse_legacy_value(std::string_view line, velm::win32::registry::Value* value,
                        std::string* error);

} // namespace velmreg

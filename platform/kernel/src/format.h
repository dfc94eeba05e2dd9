// The Windows printf dialect of the kernel (DbgPrint, the Rtl string formatters): the user-mode
// layer's MSVC formatter plus %Z (ANSI_STRING*) and %wZ (UNICODE_STRING*).
#pragma once

#include "ntddk.h"

#include <cstdarg>
#include <string>

namespace velm::kernel {

std::string format_narrow(const char* format, va_list args);
std::u16string format_wide(const WCHAR* format, va_list args);

} // namespace velm::kernel

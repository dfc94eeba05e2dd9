// The debugger-output sink of OutputDebugStringA/W (and of the kernel layer's DbgPrint).
// VELMORA_DEBUG_OUTPUT chooses it: unset or empty, nowhere; "stderr"; otherwise a file path,
// appended in UTF-8.
#pragma once

#include "velm_basetypes.h"

#include <functional>
#include <string_view>

namespace velm::win32 {

VELM_API void debug_output(std::u16string_view text);
// Narrow text, taken as UTF-8.
VELM_API void debug_output_narrow(std::string_view text);

// Tests see every text written to the sink; an empty function ends the capture.
using DebugOutputCapture = std::function<void(std::u16string_view text)>;
VELM_API void set_debug_output_capture(DebugOutputCapture capture);

} // namespace velm::win32

// DbgPrint and friends: formatted text to the debugger-output sink.
#include "format.h"

#include "velm/win32/debug_output.h"

// Component and level are ignored, so no message is filtered out. DbgPrint can therefore pass zero
// for both.
ULONG NTAPI vDbgPrintEx(ULONG, ULONG, PCCH Format, va_list arglist) {
    velm::win32::debug_output_narrow(velm::kernel::format_narrow(Format, arglist));
    return STATUS_SUCCESS;
}

ULONG __cdecl DbgPrint(PCSTR Format, ...) {
    va_list args;
    va_start(args, Format);
    vDbgPrintEx(0, 0, Format, args);
    va_end(args);
    return STATUS_SUCCESS;
}

ULONG __cdecl DbgPrintEx(ULONG ComponentId, ULONG Level, PCSTR Format, ...) {
    va_list args;
    va_start(args, Format);
    vDbgPrintEx(ComponentId, Level, Format, args);
    va_end(args);
    return STATUS_SUCCESS;
}

// Leaves a trace line and returns, so a driver that hits a breakpoint keeps running under test.
void NTAPI DbgBreakPoint(void) {
    velm::win32::debug_output_narrow("DbgBreakPoint\n");
}

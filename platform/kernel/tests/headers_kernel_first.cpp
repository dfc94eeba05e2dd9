// The kernel headers first, then the user-mode ones, in one translation unit.
#include "ntddk.h"
#include "ntstrsafe.h"
#include "wdf.h"
#include "windows.h"
#include "setupapi.h"
#include "dbt.h"

ULONG control_code_from_kernel_first_unit() {
    return CTL_CODE(0xCE32, 0x810, METHOD_BUFFERED, FILE_ANY_ACCESS);
}

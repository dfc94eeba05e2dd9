// The user-mode and kernel-mode headers in one translation unit: windows.h first here, the kernel
// headers first in headers_kernel_first.cpp.
#include "windows.h"
#include "setupapi.h"
#include "dbt.h"
#include "ntddk.h"
#include "ntstrsafe.h"
#include "wdf.h"

#include <gtest/gtest.h>

static_assert(sizeof(DWORD) == 4 && sizeof(ULONG) == 4 && sizeof(LONG) == 4);
static_assert(sizeof(NTSTATUS) == 4 && sizeof(WCHAR) == 2 && sizeof(HANDLE) == sizeof(void*));
static_assert(sizeof(LARGE_INTEGER) == 8 && sizeof(GUID) == 16);

ULONG control_code_from_kernel_first_unit();

TEST(Headers, SharedDefinitionsAgree) {
    EXPECT_EQ(control_code_from_kernel_first_unit(), 0xCE322040u);
    EXPECT_EQ(STATUS_PENDING, (NTSTATUS)0x103);
    EXPECT_EQ(SYNCHRONIZE, 0x00100000L);
    EXPECT_EQ(CTL_CODE(0xCE32, 0x810, METHOD_BUFFERED, FILE_ANY_ACCESS), 0xCE322040u);
    EXPECT_EQ(GENERIC_READ | GENERIC_WRITE, 0xC0000000u);
    EXPECT_EQ(REG_SZ, 1);
}

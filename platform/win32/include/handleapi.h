/* Handles: CloseHandle, DuplicateHandle, last error. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"
#include "minwinbase.h"

/* Declares the calls that release and copy handles and carry the last error; the sentinel has
   every bit set, so it differs from NULL and a null test alone does not catch it. */
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
/* The options are separate bits and can be combined: 1 | 2 gives 3. */
#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

VELM_EXTERN_C_BEGIN

VELM_API BOOL WINAPI CloseHandle(HANDLE hObject);
VELM_API BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle,
                                     HANDLE hTargetProcessHandle, LPHANDLE lpTargetHandle,
                                     DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);
VELM_API DWORD WINAPI GetLastError(void);
VELM_API void WINAPI SetLastError(DWORD dwErrCode);
VELM_API HANDLE WINAPI GetCurrentProcess(void);
VELM_API HANDLE WINAPI GetCurrentThread(void);

VELM_EXTERN_C_END

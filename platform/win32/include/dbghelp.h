/* The debug-help module "dbghelp.dll": minidumps of a process. Programs load it by name and
 * resolve MiniDumpWriteDump. */
#pragma once

#include "windows.h"
#include "errhandlingapi.h"

typedef enum _MINIDUMP_TYPE {
    MiniDumpNormal = 0x00000000,
} MINIDUMP_TYPE;

typedef struct _MINIDUMP_EXCEPTION_INFORMATION {
    DWORD ThreadId;
    PEXCEPTION_POINTERS ExceptionPointers;
    BOOL ClientPointers;
} MINIDUMP_EXCEPTION_INFORMATION, *PMINIDUMP_EXCEPTION_INFORMATION;

typedef BOOL(WINAPI* MINIDUMPWRITEDUMP)(HANDLE hProcess, DWORD ProcessId, HANDLE hFile,
                                        MINIDUMP_TYPE DumpType,
                                        PMINIDUMP_EXCEPTION_INFORMATION ExceptionParam,
                                        PVOID UserStreamParam, PVOID CallbackParam);

VELM_EXTERN_C_BEGIN
/* Writes an MDMP file of the calling process: system information, the exception with the
 * faulting thread's registers, the threads and the loaded modules. Only the calling process can
 * be dumped. */
VELM_API BOOL WINAPI MiniDumpWriteDump(HANDLE hProcess, DWORD ProcessId, HANDLE hFile,
                                       MINIDUMP_TYPE DumpType,
                                       PMINIDUMP_EXCEPTION_INFORMATION ExceptionParam,
                                       PVOID UserStreamParam, PVOID CallbackParam);
VELM_EXTERN_C_END

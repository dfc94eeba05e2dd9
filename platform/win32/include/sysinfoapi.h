/* Time (local, system, tick, performance counter), version and system information. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"

/* Reports the time, the system version, the processor and the memory state by filling structures
   the caller supplies. Wall-clock time comes as calendar fields or as a FILETIME count of 100 ns
   units, while ticks and the performance counter serve to measure intervals. The version and
   memory structures begin with a size field that the caller sets before the call, so the callee
   can tell which layout it was given. */
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001

#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xffff

typedef struct _OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW;

typedef struct _OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;

/* The leading fields repeat OSVERSIONINFOW in the same order, so a pointer to this structure can
   be cast for GetVersionExW, with the size field telling the two apart. Keep that prefix identical
   and add fields only after it. */
typedef struct _OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;

/* The narrow pair follows the same prefix rule: the short form takes 20 + 128 = 148 bytes, and the
   extra fields bring this one to 156. */
typedef struct _OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;

typedef struct _SYSTEM_INFO {
    /* dwOemId overlays both words, so on a little-endian machine its low half is the architecture. */
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    /* One bit stands for each processor, so the mask can describe no more than 64 on a 64-bit
       target. */
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

typedef struct _MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;

VELM_EXTERN_C_BEGIN

VELM_API void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
VELM_API void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
VELM_API void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
VELM_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
VELM_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
VELM_API BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime,
                                             LPFILETIME lpLocalFileTime);
/* The 32-bit millisecond count wraps after about 49.7 days. Unsigned subtraction of two readings
   still gives the right interval across one wrap; comparing them directly does not. */
VELM_API DWORD WINAPI GetTickCount(void);
VELM_API ULONGLONG WINAPI GetTickCount64(void);
VELM_API BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
/* Divide a counter difference by this rate to get seconds: 15,000,000 counts at 10,000,000 per
   second are 1.5 s. */
VELM_API BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

VELM_API BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
VELM_API BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
VELM_API void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
VELM_API BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);

VELM_EXTERN_C_END

#define GetVersionEx GetVersionExW
typedef OSVERSIONINFOW OSVERSIONINFO;
/* The unsuffixed types must stay wide to match the GetVersionEx macro, which resolves to
   GetVersionExW. */
typedef LPOSVERSIONINFOW LPOSVERSIONINFO;
typedef OSVERSIONINFOEXW OSVERSIONINFOEX;
typedef LPOSVERSIONINFOEXW LPOSVERSIONINFOEX;

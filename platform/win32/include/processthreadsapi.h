/* Threads, process and thread ids, command line, environment. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"
#include "minwinbase.h"

#ifndef STILL_ACTIVE
/* Covers a thread's life from creation to exit code, with its priority and the process's ids,
   command line and environment. A running thread reports this value as its exit code, so a thread
   that itself exits with 259 looks as if it were still running. */
#define STILL_ACTIVE 259
#endif

/* A thread created with this flag does not run its start routine until ResumeThread is called. */
#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
/* Priorities run from -15 to 15, zero and negatives included, so failure needs a value far outside
   that range. */
#define THREAD_PRIORITY_ERROR_RETURN (MAXLONG)

/* The routine's return value becomes the thread's exit code. */
typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

VELM_EXTERN_C_BEGIN

VELM_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                    DWORD dwCreationFlags, LPDWORD lpThreadId);
VELM_API DWORD WINAPI ResumeThread(HANDLE hThread);
VELM_API __attribute__((noreturn)) void WINAPI ExitThread(DWORD dwExitCode);
VELM_API BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
VELM_API DWORD WINAPI GetCurrentThreadId(void);
VELM_API DWORD WINAPI GetCurrentProcessId(void);
VELM_API BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
VELM_API int WINAPI GetThreadPriority(HANDLE hThread);
VELM_API BOOL WINAPI SwitchToThread(void);

VELM_API LPWSTR WINAPI GetCommandLineW(void);
VELM_API LPSTR WINAPI GetCommandLineA(void);
VELM_API DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);

VELM_EXTERN_C_END

#define GetCommandLine GetCommandLineW
#define GetEnvironmentVariable GetEnvironmentVariableW

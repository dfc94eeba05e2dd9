/* DeviceIoControl, overlapped results and cancellation. */
#pragma once

#include "velm_basetypes.h"
#include "velm_basedefs.h"
#include "winerror.h"
#include "minwinbase.h"

/* Starts device requests and follows them through their OVERLAPPED block, whose Internal word
   holds STATUS_PENDING until completion. The macro only polls that word and neither blocks nor
   makes a call. Its acquire load keeps later reads of the results from moving ahead of the status
   check. */
#define HasOverlappedIoCompleted(lpOverlapped)                                                     \
    (__atomic_load_n(&(lpOverlapped)->Internal, __ATOMIC_ACQUIRE) != (ULONG_PTR)STATUS_PENDING)

VELM_EXTERN_C_BEGIN

VELM_API BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                                     DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                                     LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped);
VELM_API BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                         LPDWORD lpNumberOfBytesTransferred, BOOL bWait);
VELM_API BOOL WINAPI CancelIo(HANDLE hFile);
VELM_API BOOL WINAPI CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped);

VELM_EXTERN_C_END

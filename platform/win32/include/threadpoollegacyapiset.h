/* Work items and timer queues run on the process's thread pool. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"
#include "processthreadsapi.h"

#define WT_EXECUTEDEFAULT 0x00000000
#define WT_EXECUTEINIOTHREAD 0x00000001
#define WT_EXECUTEINWAITTHREAD 0x00000004
#define WT_EXECUTEONLYONCE 0x00000008
#define WT_EXECUTELONGFUNCTION 0x00000010
#define WT_EXECUTEINTIMERTHREAD 0x00000020
#define WT_EXECUTEINPERSISTENTTHREAD 0x00000080

typedef void(CALLBACK* WAITORTIMERCALLBACK)(PVOID lpParameter, BOOLEAN TimerOrWaitFired);

VELM_EXTERN_C_BEGIN

/* Runs Function(Context) on a pool thread; a new thread is started whenever none is idle. */
VELM_API BOOL WINAPI QueueUserWorkItem(LPTHREAD_START_ROUTINE Function, PVOID Context, ULONG Flags);

VELM_API HANDLE WINAPI CreateTimerQueue(void);
/* Period 0 fires once. Each firing runs on its own pool thread, so the callbacks of a timer
 * whose callback outlasts its period overlap. TimerQueue NULL is the process's default queue. */
VELM_API BOOL WINAPI CreateTimerQueueTimer(PHANDLE phNewTimer, HANDLE TimerQueue,
                                           WAITORTIMERCALLBACK Callback, PVOID Parameter,
                                           DWORD DueTime, DWORD Period, ULONG Flags);
/* CompletionEvent NULL: returns at once, FALSE with ERROR_IO_PENDING while a callback runs;
 * INVALID_HANDLE_VALUE: returns when every running callback has returned; an event: returns at
 * once (as for NULL) and sets the event when every running callback has returned. Callbacks
 * not yet started never run. */
VELM_API BOOL WINAPI DeleteTimerQueueTimer(HANDLE TimerQueue, HANDLE Timer, HANDLE CompletionEvent);
/* Deletes every timer of the queue, then the queue; CompletionEvent as for a timer. */
VELM_API BOOL WINAPI DeleteTimerQueueEx(HANDLE TimerQueue, HANDLE CompletionEvent);
/* DeleteTimerQueueEx without waiting. */
VELM_API BOOL WINAPI DeleteTimerQueue(HANDLE TimerQueue);

VELM_EXTERN_C_END

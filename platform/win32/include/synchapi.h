/* Events, mutexes, semaphores, critical sections, waits, Sleep, Interlocked functions. */
#pragma once

#include "velm_basetypes.h"
#include "velm_basedefs.h"
#include "winerror.h"
#include "minwinbase.h"

/* Provides kernel-style objects that are reached through handles and waited on, critical sections
   that live in the caller's memory, and inline atomic operations that need no object at all.
   Handles from the create and open calls go to the wait functions, whose DWORD result says which
   object ended the wait or why it ended otherwise. A critical section must be initialized before
   it is entered and deleted only after its last use. */
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
/* A multiple wait adds the array index to this base, so an abandoned mutex at index 3 gives 0x83. */
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_IO_COMPLETION 0x000000C0L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
/* With 64 handles the indexes end at 63, so signaled results stay within 0x00 to 0x3F and
   abandoned ones within 0x80 to 0xBF, just below WAIT_IO_COMPLETION at 0xC0. A larger limit would
   make the ranges collide. */
#define MAXIMUM_WAIT_OBJECTS 64

#define CREATE_EVENT_MANUAL_RESET 0x00000001
#define CREATE_EVENT_INITIAL_SET 0x00000002
#define CREATE_MUTEX_INITIAL_OWNER 0x00000001

#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x1F0001
#define SEMAPHORE_MODIFY_STATE 0x0002
#define SEMAPHORE_ALL_ACCESS 0x1F0003

/* Holds a recursive lock in place; the fields are private to the layer. */
typedef struct _RTL_CRITICAL_SECTION {
    /* Callers allocate this storage, so the lock's state has to fit in eight pointer-sized words,
       64 bytes on a 64-bit target. Changing the count changes the layout of every structure that
       embeds a critical section. */
    ULONG_PTR Opaque[8];
} RTL_CRITICAL_SECTION, CRITICAL_SECTION, *PRTL_CRITICAL_SECTION, *PCRITICAL_SECTION,
    *LPCRITICAL_SECTION;

VELM_EXTERN_C_BEGIN

VELM_API HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                                    BOOL bInitialState, LPCWSTR lpName);
VELM_API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                                    BOOL bInitialState, LPCSTR lpName);
VELM_API HANDLE WINAPI OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
VELM_API BOOL WINAPI SetEvent(HANDLE hEvent);
VELM_API BOOL WINAPI ResetEvent(HANDLE hEvent);

VELM_API HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner,
                                    LPCWSTR lpName);
VELM_API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner,
                                    LPCSTR lpName);
VELM_API HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
VELM_API BOOL WINAPI ReleaseMutex(HANDLE hMutex);

VELM_API HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes,
                                        LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName);
VELM_API BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount,
                                      LPLONG lpPreviousCount);

VELM_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
VELM_API DWORD WINAPI WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL bAlertable);
VELM_API DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                             DWORD dwMilliseconds);
VELM_API DWORD WINAPI WaitForMultipleObjectsEx(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                               DWORD dwMilliseconds, BOOL bAlertable);
VELM_API void WINAPI Sleep(DWORD dwMilliseconds);
VELM_API DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable);

VELM_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
VELM_API BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                                           DWORD dwSpinCount);
VELM_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
VELM_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
VELM_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
VELM_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

VELM_EXTERN_C_END

/* Interlocked functions: sequentially consistent, on naturally aligned operands. */
static inline LONG InterlockedIncrement(LONG volatile* Addend) {
    /* Returns the value after the addition, so a counter at 4 yields 5. */
    return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedDecrement(LONG volatile* Addend) {
    /* Returns the value after the subtraction. When several threads drop references, only the one
       that takes the count from 1 to 0 sees 0, and it can do the cleanup. */
    return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedExchange(LONG volatile* Target, LONG Value) {
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedExchangeAdd(LONG volatile* Addend, LONG Value) {
    /* Returns the value before the addition, unlike InterlockedIncrement: adding 5 to 10 stores 15
       and returns 10. */
    return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange,
                                              LONG Comparand) {
    /* On a mismatch the builtin writes the value it found into the local Comparand; on a match
       Comparand already equals the old value. Either way it ends up holding the previous contents.
       With 7 stored and a comparand of 3, nothing is swapped and 7 is returned. The 0 argument
       selects the strong form, which has no spurious failures, so a result equal to the caller's
       comparand proves the swap happened. */
    __atomic_compare_exchange_n(Destination, &Comparand, Exchange, 0, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return Comparand;
}
static inline LONG64 InterlockedIncrement64(LONG64 volatile* Addend) {
    return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
static inline LONG64 InterlockedDecrement64(LONG64 volatile* Addend) {
    return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
static inline LONG64 InterlockedExchange64(LONG64 volatile* Target, LONG64 Value) {
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
static inline LONG64 InterlockedExchangeAdd64(LONG64 volatile* Addend, LONG64 Value) {
    return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
static inline LONG64 InterlockedCompareExchange64(LONG64 volatile* Destination, LONG64 Exchange,
                                                  LONG64 Comparand) {
    /* The builtin's boolean result can be ignored, because Comparand holds the previous 64-bit
       value after success and failure alike. */
    __atomic_compare_exchange_n(Destination, &Comparand, Exchange, 0, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return Comparand;
}
/* Reads of a word that other threads change with the interlocked functions. */
static inline LONG ReadAcquire(LONG const volatile* Source) {
    /* Later reads and writes cannot move ahead of this load, so data published before a releasing
       store of the flag is visible once the flag is seen. */
    return __atomic_load_n(Source, __ATOMIC_ACQUIRE);
}
static inline LONG ReadNoFence(LONG const volatile* Source) {
    /* The read is atomic but orders nothing around it; it suits a statistic or a first guess for a
       compare-exchange loop, not a flag that guards other data. */
    return __atomic_load_n(Source, __ATOMIC_RELAXED);
}
static inline PVOID InterlockedExchangePointer(PVOID volatile* Target, PVOID Value) {
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
static inline PVOID InterlockedCompareExchangePointer(PVOID volatile* Destination, PVOID Exchange,
                                                      PVOID Comparand) {
    /* Only the pointer values are compared, so a location that changed and then changed back still
       matches. */
    __atomic_compare_exchange_n(Destination, &Comparand, Exchange, 0, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return Comparand;
}
#ifdef __cplusplus
/* Unsigned counters (COM reference counts) use the same operations. */
inline ULONG InterlockedIncrement(ULONG volatile* Addend) {
    /* Overloading on the pointer type needs C++, hence the guard. The unsigned result wraps modulo
       its width. */
    return __atomic_add_fetch(Addend, 1u, __ATOMIC_SEQ_CST);
}
inline ULONG InterlockedDecrement(ULONG volatile* Addend) {
    return __atomic_sub_fetch(Addend, 1u, __ATOMIC_SEQ_CST);
}
#endif

/* These are plain text substitutions, so any identifier spelled CreateEvent in an including file,
   even a member name, becomes CreateEventW. Narrow strings need the A function by name. */
#define CreateEvent CreateEventW
#define OpenEvent OpenEventW
#define CreateMutex CreateMutexW
#define OpenMutex OpenMutexW
#define CreateSemaphore CreateSemaphoreW

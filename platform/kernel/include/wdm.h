/* The NT kernel subset the driver uses: pool, dispatcher objects, IRQL, time, system threads,
 * objects and handles, strings, registry, files, I/O manager structures, memory descriptors,
 * register access, resources, PCI configuration and debug output. */
#pragma once

#include "ntdef.h"
#include "winioctl.h"

#include <stdarg.h>
#include <string.h>

/* Declares the kernel services a driver calls, here provided within a process: file names map to a
   home directory, stalls are scaled and device registers are reached through accessor routines.
   Events, mutexes and semaphores share one header layout, which lets the wait routines take any of
   them as a PVOID. Buffers for transfers pass through an MDL, which is allocated, locked or built,
   mapped, and then unlocked if it was locked and freed. The I/O structures are included last
   because they use the MDL, event and thread types declared here. */
VELM_EXTERN_C_BEGIN

/* ---- pool ------------------------------------------------------------------------------- */
typedef enum _POOL_TYPE {
    NonPagedPool,
    PagedPool,
    NonPagedPoolMustSucceed,
    DontUseThisType,
    NonPagedPoolCacheAligned,
    PagedPoolCacheAligned,
    /* The values jump from 5 to 512, so a pool type cannot index a small table. */
    NonPagedPoolNx = 512,
} POOL_TYPE;

/* The caller owns the block and must check for NULL. Free it with ExFreePoolWithTag and the same
   tag. */
VELM_API PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag);
VELM_API PVOID NTAPI ExAllocatePool(POOL_TYPE PoolType, SIZE_T NumberOfBytes);
VELM_API void NTAPI ExFreePoolWithTag(PVOID P, ULONG Tag);
VELM_API void NTAPI ExFreePool(PVOID P);

#ifndef RtlZeroMemory
#define RtlZeroMemory(d, n) memset((d), 0, (n))
/* Length comes before the fill byte here, the reverse of memset: RtlFillMemory(p, 16, 0xff)
   becomes memset(p, 0xff, 16). */
#define RtlFillMemory(d, n, f) memset((d), (f), (n))
/* This is memcpy, so the two ranges must not overlap; RtlMoveMemory handles ranges that do. */
#define RtlCopyMemory(d, s, n) memcpy((d), (s), (n))
#define RtlMoveMemory(d, s, n) memmove((d), (s), (n))
/* The negation makes the result nonzero for equal blocks, while memcmp gives 0 for them. */
#define RtlEqualMemory(a, b, n) (!memcmp((a), (b), (n)))
#endif
/* Returns the number of leading bytes that match, so equal blocks give Length and not 0. */
VELM_API SIZE_T NTAPI RtlCompareMemory(const VOID* Source1, const VOID* Source2, SIZE_T Length);

/* ---- IRQL ------------------------------------------------------------------------------- */
VELM_API KIRQL NTAPI KeGetCurrentIrql(void);
/* The level stored in OldIrql must go back to KeLowerIrql, with nested raises undone in reverse
   order. */
VELM_API void NTAPI KeRaiseIrql(KIRQL NewIrql, PKIRQL OldIrql);
VELM_API void NTAPI KeLowerIrql(KIRQL NewIrql);
/* Returns the old level directly, where KeRaiseIrql stores it through a pointer. */
VELM_API KIRQL NTAPI KeRaiseIrqlToDpcLevel(void);

/* ---- dispatcher objects ------------------------------------------------------------------ */
typedef struct _DISPATCHER_HEADER {
    UCHAR Type;
    UCHAR Absolute;
    UCHAR Size;
    UCHAR Inserted;
    /* volatile forces a fresh load on each access but does not make a read-modify-write atomic. */
    volatile LONG SignalState;
    PVOID Owner; /* mutex owner thread, or the layer's object behind a referenced handle */
    LONG OwnerCount;
} DISPATCHER_HEADER;

/* A notification event stays signalled until it is cleared and releases every waiter; a
   synchronization event releases one waiter and resets itself. */
typedef enum _EVENT_TYPE { NotificationEvent, SynchronizationEvent } EVENT_TYPE;
typedef enum _KWAIT_REASON { Executive, UserRequest = 6, WrExecutive = 7 } KWAIT_REASON;
typedef enum _WAIT_TYPE { WaitAll, WaitAny } WAIT_TYPE;

/* Header must stay the first member here and in the mutex and semaphore, so that a pointer to the
   object is also a pointer to its header. */
typedef struct _KEVENT {
    DISPATCHER_HEADER Header;
} KEVENT, *PKEVENT, *PRKEVENT;

typedef struct _KMUTEX {
    DISPATCHER_HEADER Header;
} KMUTEX, KMUTANT, *PKMUTEX, *PRKMUTEX, *PKMUTANT;

typedef struct _KSEMAPHORE {
    DISPATCHER_HEADER Header;
    /* Upper bound for the count; the header has no field for it, so the semaphore adds its own. */
    LONG Limit;
} KSEMAPHORE, *PKSEMAPHORE, *PRKSEMAPHORE;

typedef struct _FAST_MUTEX {
    KMUTEX Mutex;
    /* The previous IRQL is kept in the mutex itself, which is why acquire and release take no
       KIRQL argument. */
    KIRQL OldIrql;
} FAST_MUTEX, *PFAST_MUTEX;

/* One pointer-sized word. Acquiring a spin lock again on the thread that already holds it
   deadlocks. */
typedef ULONG_PTR KSPIN_LOCK, *PKSPIN_LOCK;

typedef struct _KWAIT_BLOCK {
    PVOID Reserved;
} KWAIT_BLOCK, *PKWAIT_BLOCK;

#define IO_NO_INCREMENT 0
#define EVENT_INCREMENT 1
#define SEMAPHORE_INCREMENT 1

VELM_API void NTAPI KeInitializeEvent(PRKEVENT Event, EVENT_TYPE Type, BOOLEAN State);
/* Returns the previous state, so nonzero means the event was already signalled. Wait set to TRUE
   announces that a wait call follows at once. */
VELM_API LONG NTAPI KeSetEvent(PRKEVENT Event, KPRIORITY Increment, BOOLEAN Wait);
VELM_API void NTAPI KeClearEvent(PRKEVENT Event);
/* Does the same as KeClearEvent but also returns the previous state. */
VELM_API LONG NTAPI KeResetEvent(PRKEVENT Event);
VELM_API LONG NTAPI KeReadStateEvent(PRKEVENT Event);
VELM_API void NTAPI KeInitializeMutex(PRKMUTEX Mutex, ULONG Level);
/* The thread that acquired the mutex must be the one to release it, once for each acquisition. */
VELM_API LONG NTAPI KeReleaseMutex(PRKMUTEX Mutex, BOOLEAN Wait);
VELM_API LONG NTAPI KeReadStateMutex(PRKMUTEX Mutex);
VELM_API void NTAPI KeInitializeSemaphore(PRKSEMAPHORE Semaphore, LONG Count, LONG Limit);
/* Adds Adjustment to the count; the sum must not pass the Limit given at initialisation. */
VELM_API LONG NTAPI KeReleaseSemaphore(PRKSEMAPHORE Semaphore, KPRIORITY Increment, LONG Adjustment,
                                       BOOLEAN Wait);
VELM_API void NTAPI ExInitializeFastMutex(PFAST_MUTEX FastMutex);
VELM_API void NTAPI ExAcquireFastMutex(PFAST_MUTEX FastMutex);
VELM_API void NTAPI ExReleaseFastMutex(PFAST_MUTEX FastMutex);

/* Timeout: NULL waits forever; negative values are relative, in 100 ns units. */
VELM_API NTSTATUS NTAPI KeWaitForSingleObject(PVOID Object, KWAIT_REASON WaitReason,
                                              KPROCESSOR_MODE WaitMode, BOOLEAN Alertable,
                                              PLARGE_INTEGER Timeout);
/* With WaitAny the returned status tells which object ended the wait, as STATUS_WAIT_0 plus its
   index. With WaitAll none is consumed until all are signalled together. */
VELM_API NTSTATUS NTAPI KeWaitForMultipleObjects(ULONG Count, PVOID Object[], WAIT_TYPE WaitType,
                                                 KWAIT_REASON WaitReason, KPROCESSOR_MODE WaitMode,
                                                 BOOLEAN Alertable, PLARGE_INTEGER Timeout,
                                                 PKWAIT_BLOCK WaitBlockArray);
/* A plain alias works because a KMUTEX begins with the same DISPATCHER_HEADER as other waitable
   objects. */
#define KeWaitForMutexObject KeWaitForSingleObject
/* Interval follows the same sign rule as a wait time-out: -50000 sleeps 5 ms from now. */
VELM_API NTSTATUS NTAPI KeDelayExecutionThread(KPROCESSOR_MODE WaitMode, BOOLEAN Alertable,
                                               PLARGE_INTEGER Interval);

VELM_API void NTAPI KeInitializeSpinLock(PKSPIN_LOCK SpinLock);
/* OldIrql should point to the caller's own variable. In shared storage, another processor could
   overwrite it before the lock is released. */
VELM_API void NTAPI KeAcquireSpinLock(PKSPIN_LOCK SpinLock, PKIRQL OldIrql);
VELM_API void NTAPI KeReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql);
/* Skips raising the IRQL, so the caller must already be at dispatch level. Pair it with
   KeReleaseSpinLockFromDpcLevel, which leaves the level alone. */
VELM_API void NTAPI KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK SpinLock);
VELM_API void NTAPI KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK SpinLock);

/* A full fence: neither the compiler nor the processor may move loads or stores across it. */
#define KeMemoryBarrier() __atomic_thread_fence(__ATOMIC_SEQ_CST)

/* Returns the value from before the change. With 0x5 stored and Value 0x2, the result is 0x5 and
   0x7 is left behind; OR the result with Value to get the new contents. */
static inline LONG InterlockedOr(LONG volatile* Destination, LONG Value) {
    return __atomic_fetch_or(Destination, Value, __ATOMIC_SEQ_CST);
}
/* To clear bits, pass their complement: 0x7 with Value ~0x2 leaves 0x5 and returns 0x7. */
static inline LONG InterlockedAnd(LONG volatile* Destination, LONG Value) {
    return __atomic_fetch_and(Destination, Value, __ATOMIC_SEQ_CST);
}
/* Toggles the bits set in Value and returns the old contents; a second call with the same Value
   restores them. */
static inline LONG InterlockedXor(LONG volatile* Destination, LONG Value) {
    return __atomic_fetch_xor(Destination, Value, __ATOMIC_SEQ_CST);
}

/* ---- time -------------------------------------------------------------------------------- */
VELM_API LARGE_INTEGER NTAPI KeQueryPerformanceCounter(PLARGE_INTEGER PerformanceFrequency);
VELM_API void NTAPI KeQuerySystemTime(PLARGE_INTEGER CurrentTime);
VELM_API void NTAPI ExSystemTimeToLocalTime(PLARGE_INTEGER SystemTime, PLARGE_INTEGER LocalTime);
VELM_API void NTAPI RtlTimeToTimeFields(PLARGE_INTEGER Time, PTIME_FIELDS TimeFields);
VELM_API void NTAPI KeQueryTickCount(PLARGE_INTEGER TickCount);
/* Length of one tick in 100 ns units, used to turn KeQueryTickCount differences into time. At an
   increment of 156250, 64 ticks make 10000000 units, or one second. */
VELM_API ULONG NTAPI KeQueryTimeIncrement(void);
/* Counts from system start, so setting the clock does not disturb intervals measured with it. */
VELM_API ULONGLONG NTAPI KeQueryInterruptTime(void);
/* Busy-waits (long stalls sleep); every stall is divided by VELMORA_TIME_SCALE. */
VELM_API void NTAPI KeStallExecutionProcessor(ULONG MicroSeconds);

/* ---- threads and processes ---------------------------------------------------------------- */
typedef struct _KTHREAD* PKTHREAD;
/* Both thread pointer names refer to the same struct, so the cast in PsGetCurrentThread changes
   nothing. */
typedef struct _KTHREAD* PETHREAD;
typedef struct _KPROCESS* PEPROCESS;
/* The routine returns nothing; a thread that has to report an exit status passes it to
   PsTerminateSystemThread. */
typedef void(NTAPI KSTART_ROUTINE)(PVOID StartContext);
typedef KSTART_ROUTINE* PKSTART_ROUTINE;
typedef struct _CLIENT_ID {
    HANDLE UniqueProcess;
    HANDLE UniqueThread;
} CLIENT_ID, *PCLIENT_ID;

#define LOW_PRIORITY 0
/* Priorities from here up to HIGH_PRIORITY form the real-time range, which the scheduler does not
   adjust on its own. */
#define LOW_REALTIME_PRIORITY 16
#define HIGH_PRIORITY 31

/* Yields a handle, while the wait routines need an object pointer. To wait for the thread to end,
   convert the handle with ObReferenceObjectByHandle, close it, wait on the object and then
   dereference it. */
VELM_API NTSTATUS NTAPI PsCreateSystemThread(PHANDLE ThreadHandle, ULONG DesiredAccess,
                                             POBJECT_ATTRIBUTES ObjectAttributes,
                                             HANDLE ProcessHandle, PCLIENT_ID ClientId,
                                             PKSTART_ROUTINE StartRoutine, PVOID StartContext);
/* Ends the calling thread, so locks and memory it owns must be released beforehand. */
VELM_API NTSTATUS NTAPI PsTerminateSystemThread(NTSTATUS ExitStatus);
VELM_API KPRIORITY NTAPI KeSetPriorityThread(PKTHREAD Thread, KPRIORITY Priority);
VELM_API PKTHREAD NTAPI KeGetCurrentThread(void);
#define PsGetCurrentThread() ((PETHREAD)KeGetCurrentThread())
VELM_API HANDLE NTAPI PsGetCurrentThreadId(void);
VELM_API HANDLE NTAPI PsGetCurrentProcessId(void);

/* ---- objects and handles ------------------------------------------------------------------ */
typedef struct _OBJECT_TYPE* POBJECT_TYPE;
typedef struct _OBJECT_HANDLE_INFORMATION {
    ULONG HandleAttributes;
    ACCESS_MASK GrantedAccess;
} OBJECT_HANDLE_INFORMATION, *POBJECT_HANDLE_INFORMATION;

/* These are pointers to the type pointer, so callers pass *ExEventObjectType as ObjectType. */
VELM_API extern POBJECT_TYPE* ExEventObjectType;
VELM_API extern POBJECT_TYPE* PsThreadType;
VELM_API extern POBJECT_TYPE* IoFileObjectType;

/* Takes a reference that is independent of the handle. ZwClose does not drop it; the caller must
   also call ObDereferenceObject. */
VELM_API NTSTATUS NTAPI ObReferenceObjectByHandle(HANDLE Handle, ACCESS_MASK DesiredAccess,
                                                  POBJECT_TYPE ObjectType,
                                                  KPROCESSOR_MODE AccessMode, PVOID* Object,
                                                  POBJECT_HANDLE_INFORMATION HandleInformation);
VELM_API LONG_PTR NTAPI ObfReferenceObject(PVOID Object);
VELM_API LONG_PTR NTAPI ObfDereferenceObject(PVOID Object);
#define ObReferenceObject(o) ObfReferenceObject(o)
#define ObDereferenceObject(o) ObfDereferenceObject(o)
VELM_API NTSTATUS NTAPI ZwClose(HANDLE Handle);

/* ---- strings ------------------------------------------------------------------------------ */
VELM_API void NTAPI RtlInitUnicodeString(PUNICODE_STRING DestinationString, PCWSTR SourceString);
/* Points the descriptor at the source characters without copying them, so the source must outlive
   the string. */
VELM_API void NTAPI RtlInitAnsiString(PANSI_STRING DestinationString, PCSTR SourceString);
VELM_API void NTAPI RtlInitString(PSTRING DestinationString, PCSTR SourceString);
/* Copies no more than the destination's MaximumLength and has no status to report a cut, so
   compare the lengths first where truncation matters. */
VELM_API void NTAPI RtlCopyUnicodeString(PUNICODE_STRING DestinationString,
                                         PCUNICODE_STRING SourceString);
/* Does not grow the buffer: when the text does not fit within MaximumLength it fails and leaves
   the destination as it was. */
VELM_API NTSTATUS NTAPI RtlAppendUnicodeToString(PUNICODE_STRING Destination, PCWSTR Source);
VELM_API NTSTATUS NTAPI RtlAppendUnicodeStringToString(PUNICODE_STRING Destination,
                                                       PCUNICODE_STRING Source);
/* The sign gives the ordering and 0 means equal, whereas RtlEqualUnicodeString returns TRUE for
   equal strings. */
VELM_API LONG NTAPI RtlCompareUnicodeString(PCUNICODE_STRING String1, PCUNICODE_STRING String2,
                                            BOOLEAN CaseInSensitive);
VELM_API BOOLEAN NTAPI RtlEqualUnicodeString(PCUNICODE_STRING String1, PCUNICODE_STRING String2,
                                             BOOLEAN CaseInSensitive);
/* String1 is the prefix being looked for and String2 the string being tested; swapping them
   changes the answer. */
VELM_API BOOLEAN NTAPI RtlPrefixUnicodeString(PCUNICODE_STRING String1, PCUNICODE_STRING String2,
                                              BOOLEAN CaseInSensitive);
VELM_API WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR SourceCharacter);
/* With AllocateDestinationString TRUE the routine supplies the buffer and the caller frees it with
   RtlFreeAnsiString. With FALSE, Buffer and MaximumLength must already be set. */
VELM_API NTSTATUS NTAPI RtlUnicodeStringToAnsiString(PANSI_STRING DestinationString,
                                                     PCUNICODE_STRING SourceString,
                                                     BOOLEAN AllocateDestinationString);
VELM_API NTSTATUS NTAPI RtlAnsiStringToUnicodeString(PUNICODE_STRING DestinationString,
                                                     PCANSI_STRING SourceString,
                                                     BOOLEAN AllocateDestinationString);
/* For strings whose buffer a conversion routine allocated. One set up by RtlInitUnicodeString
   borrows its buffer and must not come here. */
VELM_API void NTAPI RtlFreeUnicodeString(PUNICODE_STRING UnicodeString);
VELM_API void NTAPI RtlFreeAnsiString(PANSI_STRING AnsiString);
VELM_API NTSTATUS NTAPI RtlIntegerToUnicodeString(ULONG Value, ULONG Base, PUNICODE_STRING String);
/* With Base 0 a prefix such as 0x selects the base, and without one the digits are read as
   decimal. */
VELM_API NTSTATUS NTAPI RtlUnicodeStringToInteger(PCUNICODE_STRING String, ULONG Base,
                                                  PULONG Value);
/* Allocates the buffer of GuidString; release it with RtlFreeUnicodeString. */
VELM_API NTSTATUS NTAPI RtlStringFromGUID(REFGUID Guid, PUNICODE_STRING GuidString);
VELM_API NTSTATUS NTAPI RtlGUIDFromString(PCUNICODE_STRING GuidString, GUID* Guid);

/* size counts bytes, not characters: an array of 64 two-byte characters needs 128. The buffer is
   borrowed and left untouched, so it has no terminator until something writes one. */
static inline void RtlInitEmptyUnicodeString(PUNICODE_STRING s, PWCHAR buffer, USHORT size) {
    s->Length = 0;
    s->MaximumLength = size;
    s->Buffer = buffer;
}

/* ---- registry ----------------------------------------------------------------------------- */
#define RTL_REGISTRY_ABSOLUTE 0
/* The base selects the key that Path is relative to; with RTL_REGISTRY_ABSOLUTE, Path is a full
   registry path. */
#define RTL_REGISTRY_SERVICES 1
#define RTL_REGISTRY_CONTROL 2
#define RTL_REGISTRY_WINDOWS_NT 3
#define RTL_REGISTRY_DEVICEMAP 4
#define RTL_REGISTRY_USER 5
/* A flag to be ORed with one of the bases above, which is why it sits in the top bit. */
#define RTL_REGISTRY_OPTIONAL 0x80000000

/* Selects which of the structures below ZwQueryValueKey writes into the caller's buffer. */
typedef enum _KEY_VALUE_INFORMATION_CLASS {
    KeyValueBasicInformation,
    KeyValueFullInformation,
    KeyValuePartialInformation,
} KEY_VALUE_INFORMATION_CLASS;

/* Data is the start of a variable-length tail. A 4-byte value needs 12 bytes of header plus 4, so
   16; size buffers from the offset of Data, as sizeof also counts trailing padding. */
typedef struct _KEY_VALUE_PARTIAL_INFORMATION {
    ULONG TitleIndex;
    ULONG Type;
    ULONG DataLength;
    UCHAR Data[1];
} KEY_VALUE_PARTIAL_INFORMATION, *PKEY_VALUE_PARTIAL_INFORMATION;

/* NameLength is in bytes and Name carries no terminator, so it cannot be used as a C string. */
typedef struct _KEY_VALUE_BASIC_INFORMATION {
    ULONG TitleIndex;
    ULONG Type;
    ULONG NameLength;
    WCHAR Name[1];
} KEY_VALUE_BASIC_INFORMATION, *PKEY_VALUE_BASIC_INFORMATION;

typedef struct _KEY_VALUE_FULL_INFORMATION {
    ULONG TitleIndex;
    ULONG Type;
    /* Counted from the start of the structure, not from Name; add it to a byte pointer to reach
       the data. */
    ULONG DataOffset;
    ULONG DataLength;
    ULONG NameLength;
    WCHAR Name[1];
} KEY_VALUE_FULL_INFORMATION, *PKEY_VALUE_FULL_INFORMATION;

VELM_API NTSTATUS NTAPI ZwOpenKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess,
                                  POBJECT_ATTRIBUTES ObjectAttributes);
/* Opens the key if it exists and creates it otherwise; Disposition tells which of the two
   happened. */
VELM_API NTSTATUS NTAPI ZwCreateKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess,
                                    POBJECT_ATTRIBUTES ObjectAttributes, ULONG TitleIndex,
                                    PUNICODE_STRING Class, ULONG CreateOptions, PULONG Disposition);
/* When the buffer is too small, ResultLength gives the size needed, so callers can query, allocate
   and query again. The value may grow between the two calls. */
VELM_API NTSTATUS NTAPI ZwQueryValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName,
                                        KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass,
                                        PVOID KeyValueInformation, ULONG Length,
                                        PULONG ResultLength);
VELM_API NTSTATUS NTAPI ZwSetValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName, ULONG TitleIndex,
                                      ULONG Type, PVOID Data, ULONG DataSize);
VELM_API NTSTATUS NTAPI ZwDeleteValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName);
VELM_API NTSTATUS NTAPI ZwFlushKey(HANDLE KeyHandle);
VELM_API NTSTATUS NTAPI RtlWriteRegistryValue(ULONG RelativeTo, PCWSTR Path, PCWSTR ValueName,
                                              ULONG ValueType, PVOID ValueData, ULONG ValueLength);
VELM_API NTSTATUS NTAPI RtlDeleteRegistryValue(ULONG RelativeTo, PCWSTR Path, PCWSTR ValueName);

/* ---- files -------------------------------------------------------------------------------- */
#define FILE_GENERIC_READ                                                                          \
    (STANDARD_RIGHTS_READ | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE)
/* Includes SYNCHRONIZE, which the synchronous create options below require in DesiredAccess. */
#define FILE_GENERIC_WRITE                                                                         \
    (STANDARD_RIGHTS_WRITE | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES | FILE_APPEND_DATA |          \
     SYNCHRONIZE)

#define FILE_SUPERSEDE 0x00000000
/* FILE_OPEN fails when the file is missing and FILE_CREATE fails when it exists; the _IF forms
   create a missing file. */
#define FILE_OPEN 0x00000001
#define FILE_CREATE 0x00000002
#define FILE_OPEN_IF 0x00000003
#define FILE_OVERWRITE 0x00000004
#define FILE_OVERWRITE_IF 0x00000005

#define FILE_DIRECTORY_FILE 0x00000001
#define FILE_WRITE_THROUGH 0x00000002
#define FILE_SEQUENTIAL_ONLY 0x00000004
#define FILE_SYNCHRONOUS_IO_ALERT 0x00000010
/* With either synchronous option, calls complete before they return and the file keeps a current
   position. */
#define FILE_SYNCHRONOUS_IO_NONALERT 0x00000020
#define FILE_NON_DIRECTORY_FILE 0x00000040

/* These are results, reported in the status block's Information, and their numbers differ from the
   requests: FILE_OVERWRITE is 4 but FILE_OVERWRITTEN is 3. */
#define FILE_SUPERSEDED 0x00000000
#define FILE_OPENED 0x00000001
#define FILE_CREATED 0x00000002
#define FILE_OVERWRITTEN 0x00000003

/* Low parts of a ByteOffset whose high part is -1, naming a position instead of giving an offset. */
#define FILE_WRITE_TO_END_OF_FILE 0xffffffff
#define FILE_USE_FILE_POINTER_POSITION 0xfffffffe

typedef enum _FILE_INFORMATION_CLASS {
    FileBasicInformation = 4,
    FileStandardInformation = 5,
    FilePositionInformation = 14,
    FileEndOfFileInformation = 20,
} FILE_INFORMATION_CLASS;

/* EndOfFile is the length of the data; AllocationSize is the space reserved and may be larger. */
typedef struct _FILE_STANDARD_INFORMATION {
    LARGE_INTEGER AllocationSize;
    LARGE_INTEGER EndOfFile;
    ULONG NumberOfLinks;
    BOOLEAN DeletePending;
    BOOLEAN Directory;
} FILE_STANDARD_INFORMATION, *PFILE_STANDARD_INFORMATION;

typedef struct _FILE_POSITION_INFORMATION {
    LARGE_INTEGER CurrentByteOffset;
} FILE_POSITION_INFORMATION, *PFILE_POSITION_INFORMATION;

typedef void(NTAPI* PIO_APC_ROUTINE)(PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock,
                                     ULONG Reserved);

/* "\??\c:\..." and "\DosDevices\c:\..." name files under VELMORA_HOME/drive_c; a name that
 * resolves to a device opens the device. */
VELM_API NTSTATUS NTAPI ZwCreateFile(PHANDLE FileHandle, ACCESS_MASK DesiredAccess,
                                     POBJECT_ATTRIBUTES ObjectAttributes,
                                     PIO_STATUS_BLOCK IoStatusBlock, PLARGE_INTEGER AllocationSize,
                                     ULONG FileAttributes, ULONG ShareAccess,
                                     ULONG CreateDisposition, ULONG CreateOptions, PVOID EaBuffer,
                                     ULONG EaLength);
VELM_API NTSTATUS NTAPI ZwOpenFile(PHANDLE FileHandle, ACCESS_MASK DesiredAccess,
                                   POBJECT_ATTRIBUTES ObjectAttributes,
                                   PIO_STATUS_BLOCK IoStatusBlock, ULONG ShareAccess,
                                   ULONG OpenOptions);
/* The number of bytes written arrives in IoStatusBlock. ByteOffset may be NULL for a synchronously
   opened file, which then uses its current position. */
VELM_API NTSTATUS NTAPI ZwWriteFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                                    PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock, PVOID Buffer,
                                    ULONG Length, PLARGE_INTEGER ByteOffset, PULONG Key);
/* Reading at the end of the file gives STATUS_END_OF_FILE, which a loop should take as its normal
   end. */
VELM_API NTSTATUS NTAPI ZwReadFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                                   PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock, PVOID Buffer,
                                   ULONG Length, PLARGE_INTEGER ByteOffset, PULONG Key);
VELM_API NTSTATUS NTAPI ZwQueryInformationFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock,
                                               PVOID FileInformation, ULONG Length,
                                               FILE_INFORMATION_CLASS FileInformationClass);
VELM_API NTSTATUS NTAPI ZwFlushBuffersFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock);

/* ---- memory descriptors ------------------------------------------------------------------- */
#define PAGE_SIZE 0x1000
/* Must agree with PAGE_SIZE: 1 << 12 is 0x1000. */
#define PAGE_SHIFT 12L
#define BYTE_OFFSET(Va) ((ULONG)((LONG_PTR)(Va) & (PAGE_SIZE - 1)))
/* The mask is a negative int, so it sign-extends and keeps the upper address bits. An unsigned
   32-bit PAGE_SIZE would clear the upper half of a 64-bit address. */
#define PAGE_ALIGN(Va) ((PVOID)((ULONG_PTR)(Va) & ~(PAGE_SIZE - 1)))
/* 0x1001 becomes 0x2000, while 0 and 0x1000 stay as they are. A size within a page of the type's
   maximum wraps round. */
#define ROUND_TO_PAGES(Size) (((ULONG_PTR)(Size) + PAGE_SIZE - 1) & ~(PAGE_SIZE - 1))
/* Adds one page for a remainder: 0x1001 gives 1 + 1 = 2. Size is never rounded up first, so it
   cannot overflow, but it is evaluated twice. */
#define BYTES_TO_PAGES(Size) (((Size) >> PAGE_SHIFT) + (((Size) & (PAGE_SIZE - 1)) != 0))
/* Counts the pages touched, which depends on where the buffer starts. Va 0x1ff0 with Size 0x20
   gives 0 + (0x200f >> 12) = 2, although 0x20 bytes would fit in one page. */
#define ADDRESS_AND_SIZE_TO_SPAN_PAGES(Va, Size)                                                   \
    ((ULONG)((((ULONG_PTR)(Size)) >> PAGE_SHIFT) +                                                 \
             ((BYTE_OFFSET(Va) + BYTE_OFFSET(Size) + PAGE_SIZE - 1) >> PAGE_SHIFT)))

/* StartVa is the page-aligned base and ByteOffset the distance into that page. Copying the struct
   by value loses the page numbers stored behind it. */
typedef struct _MDL {
    struct _MDL* Next;
    CSHORT Size;
    CSHORT MdlFlags;
    PEPROCESS Process;
    PVOID MappedSystemVa;
    PVOID StartVa;
    ULONG ByteCount;
    ULONG ByteOffset;
    /* followed by the page frame numbers (bus page numbers) of the locked pages */
} MDL, *PMDL;

#define MDL_MAPPED_TO_SYSTEM_VA 0x0001
#define MDL_PAGES_LOCKED 0x0002
#define MDL_SOURCE_IS_NONPAGED_POOL 0x0004
#define MDL_ALLOCATED_FIXED_SIZE 0x0008

/* Named from the transfer's side: IoReadAccess is for a buffer whose contents are read,
   IoWriteAccess for one that will be filled. */
typedef enum _LOCK_OPERATION { IoReadAccess, IoWriteAccess, IoModifyAccess } LOCK_OPERATION;
typedef enum _MM_PAGE_PRIORITY {
    LowPagePriority,
    NormalPagePriority = 16,
    HighPagePriority = 32
} MM_PAGE_PRIORITY;
/* A flag to be ORed into the priority argument, for example NormalPagePriority |
   MdlMappingNoExecute. */
#define MdlMappingNoExecute 0x40000000

/* Adding 1 steps over the whole header to the array behind it, so any field added to MDL moves the
   array too. */
#define MmGetMdlPfnArray(Mdl) ((PPFN_NUMBER)((Mdl) + 1))
/* StartVa 0x2000 with ByteOffset 0x345 gives back 0x2345, the address the MDL was made for. */
#define MmGetMdlVirtualAddress(Mdl) ((PVOID)((PCHAR)((Mdl)->StartVa) + (Mdl)->ByteOffset))
#define MmGetMdlByteCount(Mdl) ((Mdl)->ByteCount)
#define MmGetMdlByteOffset(Mdl) ((Mdl)->ByteOffset)
#define MmGetSystemAddressForMdlSafe(Mdl, Priority) MmMapLockedPagesForMdl((Mdl), (Priority))

/* Records the range but does not fill in the pages. MmProbeAndLockPages or
   MmBuildMdlForNonPagedPool must follow before the page numbers are read. */
VELM_API PMDL NTAPI IoAllocateMdl(PVOID VirtualAddress, ULONG Length, BOOLEAN SecondaryBuffer,
                                  BOOLEAN ChargeQuota, struct _IRP* Irp);
VELM_API void NTAPI IoFreeMdl(PMDL Mdl);
/* Returns no status; under NT rules a failure is raised as an exception, so callers wrap it in a
   handler. */
VELM_API void NTAPI MmProbeAndLockPages(PMDL MemoryDescriptorList, KPROCESSOR_MODE AccessMode,
                                        LOCK_OPERATION Operation);
/* Undoes MmProbeAndLockPages and must precede IoFreeMdl. An MDL built for nonpaged pool was not
   locked and skips this step. */
VELM_API void NTAPI MmUnlockPages(PMDL MemoryDescriptorList);
VELM_API void NTAPI MmBuildMdlForNonPagedPool(PMDL MemoryDescriptorList);
/* The system address of the described buffer (the same address in this process). */
VELM_API PVOID NTAPI MmMapLockedPagesForMdl(PMDL Mdl, ULONG Priority);

/* ---- registers ---------------------------------------------------------------------------- */
typedef enum _MEMORY_CACHING_TYPE {
    MmNonCached = 0,
    MmCached = 1,
    MmWriteCombined = 2,
} MEMORY_CACHING_TYPE;

/* Maps a card's memory window; the address reaches the card only through the
 * READ_REGISTER_* and WRITE_REGISTER_* routines. */
VELM_API PVOID NTAPI MmMapIoSpace(PHYSICAL_ADDRESS PhysicalAddress, SIZE_T NumberOfBytes,
                                  MEMORY_CACHING_TYPE CacheType);
/* Pass the same address and length that the mapping was made with. */
VELM_API void NTAPI MmUnmapIoSpace(PVOID BaseAddress, SIZE_T NumberOfBytes);

/* Choose the accessor by the register's width; two narrow reads are not the same as one wide read
   if the device changes in between. */
VELM_API UCHAR NTAPI READ_REGISTER_UCHAR(volatile UCHAR* Register);
VELM_API USHORT NTAPI READ_REGISTER_USHORT(volatile USHORT* Register);
VELM_API ULONG NTAPI READ_REGISTER_ULONG(volatile ULONG* Register);
VELM_API ULONG64 NTAPI READ_REGISTER_ULONG64(volatile ULONG64* Register);
VELM_API void NTAPI WRITE_REGISTER_UCHAR(volatile UCHAR* Register, UCHAR Value);
VELM_API void NTAPI WRITE_REGISTER_USHORT(volatile USHORT* Register, USHORT Value);
VELM_API void NTAPI WRITE_REGISTER_ULONG(volatile ULONG* Register, ULONG Value);
VELM_API void NTAPI WRITE_REGISTER_ULONG64(volatile ULONG64* Register, ULONG64 Value);
VELM_API void NTAPI READ_REGISTER_BUFFER_UCHAR(volatile UCHAR* Register, PUCHAR Buffer,
                                               ULONG Count);
/* Count is in elements, not bytes: Count 4 fills 16 bytes of Buffer here and 32 in the ULONG64
   form. */
VELM_API void NTAPI READ_REGISTER_BUFFER_ULONG(volatile ULONG* Register, PULONG Buffer,
                                               ULONG Count);
VELM_API void NTAPI READ_REGISTER_BUFFER_ULONG64(volatile ULONG64* Register, PULONG64 Buffer,
                                                 ULONG Count);
VELM_API void NTAPI WRITE_REGISTER_BUFFER_UCHAR(volatile UCHAR* Register, PUCHAR Buffer,
                                                ULONG Count);
VELM_API void NTAPI WRITE_REGISTER_BUFFER_ULONG(volatile ULONG* Register, PULONG Buffer,
                                                ULONG Count);
VELM_API void NTAPI WRITE_REGISTER_BUFFER_ULONG64(volatile ULONG64* Register, PULONG64 Buffer,
                                                  ULONG Count);

/* ---- debug output ------------------------------------------------------------------------- */
/* Windows printf dialect (%S, %ws, %wZ, %Z, %I64x, ...) to the debugger-output sink. */
VELM_API ULONG __cdecl DbgPrint(PCSTR Format, ...);
VELM_API ULONG __cdecl DbgPrintEx(ULONG ComponentId, ULONG Level, PCSTR Format, ...);
/* Takes a started va_list, which lets a driver's own variadic logging function forward its
   arguments. */
VELM_API ULONG NTAPI vDbgPrintEx(ULONG ComponentId, ULONG Level, PCCH Format, va_list arglist);
VELM_API void NTAPI DbgBreakPoint(void);
/* The argument must have its own parentheses, as in KdPrint(("n=%d", n)), since it becomes the
   entire argument list. It prints in every build. */
#define KdPrint(_x_) DbgPrint _x_
#define KdPrintEx(_x_) DbgPrintEx _x_
#define DPFLTR_IHVDRIVER_ID 77
/* A lower number means a more severe message. */
#define DPFLTR_ERROR_LEVEL 0
#define DPFLTR_WARNING_LEVEL 1
#define DPFLTR_TRACE_LEVEL 2
#define DPFLTR_INFO_LEVEL 3
#ifndef ASSERT
/* The expression is dropped without being evaluated, so it must not contain work the driver
   depends on. */
#define ASSERT(e) ((void)0)
#endif
#define NT_ASSERT(e) ((void)0)
/* Expands to nothing, so a paged routine called at raised IRQL is not reported here. */
#define PAGED_CODE() ((void)0)

VELM_EXTERN_C_END

#include "wdm_io.h"

// Starting, restarting and closing the kernel log.
#include "log_state.h"

#include <ntstrsafe.h>

namespace {

// Holds the file mutex for a scope when the caller may wait (at PASSIVE_LEVEL).
class FileMutexGuard {
public:
    // The decision is stored in held_, so the destructor releases the mutex only if this object
    // took it.
    FileMutexGuard() : held_(KeGetCurrentIrql() == PASSIVE_LEVEL) {
        if (held_)
            KeWaitForSingleObject(&g_Log.FileMutex, Executive, KernelMode, FALSE, NULL);
    }
    ~FileMutexGuard() {
        if (held_)
            KeReleaseMutex(&g_Log.FileMutex, FALSE);
    }
    // A copy would release the mutex a second time.
    FileMutexGuard(const FileMutexGuard&) = delete;
    FileMutexGuard& operator=(const FileMutexGuard&) = delete;

private:
    BOOLEAN held_;
};

// The objects outlive a close and are reused by the next start; initialising them again could
// corrupt a mutex or event in use. Both events reset themselves after waking one waiter.
void create_objects_once() {
    if (g_Log.ObjectsCreated)
        return;
    KeInitializeMutex(&g_Log.FileMutex, 0);
    KeInitializeEvent(&g_Log.FlushEvent, SynchronizationEvent, FALSE);
    KeInitializeEvent(&g_Log.StopEvent, SynchronizationEvent, FALSE);
    g_Log.ObjectsCreated = TRUE;
}

// Runs before any name is replaced, so a refused start keeps the old ones. The limits include the
// terminator: a prefix may have at most 7 characters, and "Velm_" uses 5.
NTSTATUS check_names(PCWSTR fileName, PCSTR prefix) {
    size_t length;
    if (!NT_SUCCESS(RtlStringCchLengthW(fileName, VELM_LOG_FILE_NAME_CHARS, &length))) {
        DbgPrint("TalKM_Log: ERROR!!! Filename sting is too long\n");
        return STATUS_INTERNAL_ERROR;
    }
    if (!NT_SUCCESS(RtlStringCchLengthA(prefix, VELM_LOG_PREFIX_CHARS, &length))) {
        DbgPrint("TalKM_Log: ERROR!!! Prefix sting is too long\n");
        return STATUS_INTERNAL_ERROR;
    }
    return STATUS_SUCCESS;
}

void copy_names(PCWSTR fileName, PCSTR prefix) {
    // compose reads the prefix under this lock, so it cannot see a half-copied one.
    KIRQL old = Log_AcquireRecordLock();
    RtlStringCchCopyW(g_Log.FileName, VELM_LOG_FILE_NAME_CHARS, fileName);
    RtlStringCchCopyA(g_Log.Prefix, VELM_LOG_PREFIX_CHARS, prefix);
    Log_ReleaseRecordLock(old);
}

void reset_records(ULONG levelMask, ULONG output) {
    KIRQL old = Log_AcquireRecordLock();
    // Exchanged atomically because TalKM_LogOutput tests the level before it takes the lock.
    InterlockedExchange(&g_Log.Level, (LONG)levelMask);
    InterlockedExchange(&g_Log.Output, (LONG)output);
    g_Log.FirstRecordTime = 0;
    g_Log.BannerPending = TRUE;
    g_Log.RecordCounter = 0;
    Log_ReleaseRecordLock(old);
}

// Puts `base` (or nothing) in place of the ring and returns the old buffer.
PUCHAR swap_ring(PUCHAR base, ULONG size) {
    // Records append only under this lock, so once it is released no record is still writing to
    // the previous buffer and the caller may free it. With a NULL base, LogRing_Append discards
    // its input.
    KIRQL old = Log_AcquireRecordLock();
    PUCHAR previous = g_Log.Ring.Base;
    LogRing_Reset(&g_Log.Ring, base, size);
    Log_ReleaseRecordLock(old);
    return previous;
}

void free_ring(PUCHAR ring) {
    if (ring)
        ExFreePoolWithTag(ring, VELM_LOG_RING_TAG);
}

// Creates or empties the log file, then gives the log a new, empty ring.
NTSTATUS prepare_file_and_ring(BOOLEAN deleteOld, ULONG buffSize) {
    // The open serves to empty or create the file and to find out early that it cannot be opened;
    // the handle is not kept.
    HANDLE file;
    NTSTATUS status =
        TalKM_OpenFile(g_Log.FileName, deleteOld ? TALKM_FILE_OVERWRITE : TALKM_FILE_APPEND, &file);
    if (!NT_SUCCESS(status)) {
        DbgPrint("TalKM_Log: ERROR!!! TalKM_OpenFile failed, status=0x%08X\n", (ULONG)status);
        return status;
    }
    status = ZwClose(file);
    if (!NT_SUCCESS(status)) {
        DbgPrint("TalKM_Log: ERROR!!! TalKM_CloseFile failed, status=0x%08X\n", (ULONG)status);
        return status;
    }
    // A request for 4096 bytes is raised to 8192, so even the longest composed line fits in the
    // ring.
    ULONG size = buffSize < VELM_LOG_MIN_RING ? VELM_LOG_MIN_RING : buffSize;
    // The old ring goes before the new one is allocated, so the two never take up pool together;
    // if the allocation fails, the log has no ring.
    free_ring(swap_ring(NULL, 0));
    auto* ring = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, size, VELM_LOG_RING_TAG));
    if (!ring) {
        DbgPrint("TalKM_Log: ExAllocatePoolWithTag failed\n");
        return STATUS_UNSUCCESSFUL;
    }
    swap_ring(ring, size);
    return STATUS_SUCCESS;
}

} // namespace

NTSTATUS TalKM_LogInit(PCWSTR fileName, PCSTR prefix, ULONG levelMask, ULONG output,
                       BOOLEAN deleteOld, ULONG buffSize) {
    // Records are turned off first and back on only when the chosen output is ready, so the
    // refusals below leave the log disabled.
    InterlockedExchange(&g_Log.Enabled, 0);
    NTSTATUS status = check_names(fileName, prefix);
    if (!NT_SUCCESS(status))
        return status;
    // Must come before the guard, which waits on FileMutex.
    create_objects_once();
    FileMutexGuard guard;
    copy_names(fileName, prefix);
    // The new names are already stored here, but the level, output and ring keep their earlier
    // values.
    if (levelMask == 0) {
        DbgPrint("TalKM_Log: LOG IS DISABLED!\n");
        return STATUS_SUCCESS;
    }
    reset_records(levelMask, output);
    // Debugger output needs no file, ring or writer, so it skips the PASSIVE_LEVEL check that the
    // other outputs must pass.
    if (output == VELM_LOG_TO_DEBUGGER) {
        InterlockedExchange(&g_Log.Enabled, 1);
        return STATUS_SUCCESS;
    }
    if (output != VELM_LOG_TO_FILE && output != VELM_LOG_TO_RING)
        return STATUS_UNSUCCESSFUL;
    KIRQL irql = KeGetCurrentIrql();
    if (irql != PASSIVE_LEVEL) {
        DbgPrint("TalKM_LogInit: ERROR!!! Incorrect IRQL=%i\n", (int)irql);
        return STATUS_UNSUCCESSFUL;
    }
    status = prepare_file_and_ring(deleteOld, buffSize);
    if (!NT_SUCCESS(status))
        return status;
    // Set only after the ring is in place, so the first record has somewhere to go.
    InterlockedExchange(&g_Log.Enabled, 1);
    return Log_StartWriter();
}

void TalKM_LogClose(void) {
    KIRQL irql = KeGetCurrentIrql();
    // Waiting for the mutex is not possible at DISPATCH_LEVEL or above, so the close is refused
    // and the log stays as it was.
    if (irql >= DISPATCH_LEVEL) {
        DbgPrint("TalKM_LogClose: ERROR!!! Incorrect IRQL=%i\n", (int)irql);
        return;
    }
    InterlockedExchange(&g_Log.Enabled, 0);
    // Without a prior start, the mutex and events used below were never initialised.
    if (!g_Log.ObjectsCreated)
        return;
    // Stopped before the mutex is taken, because the writer uses that mutex too and waiting for it
    // while holding the mutex could deadlock.
    Log_StopWriter();
    FileMutexGuard guard;
    free_ring(swap_ring(NULL, 0));
    InterlockedExchange(&g_Log.RecordCounter, 0);
}

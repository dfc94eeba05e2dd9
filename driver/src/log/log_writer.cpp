// The kernel log's writer thread: on each flush it appends the ring's pending text to the file.
#include "log_state.h"

#include "zw_handle.h"

#include <ntstrsafe.h>

namespace {

// A failed write is printed to the debugger and not returned, so flush_pass goes on with the next
// chunk and this one is not retried.
void write_text(HANDLE file, PVOID data, ULONG length) {
    ULONG written;
    NTSTATUS status = TalKM_WriteFile(file, data, length, &written);
    if (!NT_SUCCESS(status))
        DbgPrint("TalKM_LogOutput2: TalKM_File error, status=%08x\n", (ULONG)status);
}

void write_flush_banner(HANDLE file) {
    LARGE_INTEGER now, local;
    TIME_FIELDS t;
    KeQuerySystemTime(&now);
    ExSystemTimeToLocalTime(&now, &local);
    RtlTimeToTimeFields(&local, &t);
    // The banner is 53 characters with its line end, plus the terminator, so 96 bytes leave room
    // to spare.
    CHAR text[96];
    RtlStringCbPrintfA(text, sizeof(text),
                       "TalKM_Log: Flushing stated at: %02i/%02i/%04i, %02i:%02i:%02i\r\n", t.Day,
                       t.Month, t.Year, t.Hour, t.Minute, t.Second);
    write_text(file, text, (ULONG)strlen(text));
}

// Moves the next piece of the ring into the shared g_Log.Chunk and returns its length, 0 when
// nothing is pending. The record lock covers just this copy: file calls need passive level and may
// block, so the write comes after the release.
ULONG take_pending() {
    KIRQL old = Log_AcquireRecordLock();
    ULONG length = LogRing_Take(&g_Log.Ring, g_Log.Chunk, sizeof(g_Log.Chunk));
    Log_ReleaseRecordLock(old);
    return length;
}

void flush_pass() {
    // Held for the whole pass, so the test of Ring.Base, the file and g_Log.Chunk stay under one
    // owner until the ring is drained.
    KeWaitForSingleObject(&g_Log.FileMutex, Executive, KernelMode, FALSE, NULL);
    ZwHandle file;
    if (g_Log.Ring.Base &&
        NT_SUCCESS(TalKM_OpenFile(g_Log.FileName, TALKM_FILE_APPEND, file.out()))) {
        if (Log_Output() == VELM_LOG_TO_RING)
            write_flush_banner(file.get());
        // Drains chunk by chunk until a take returns 0, so records added while earlier chunks are
        // being written go out in the same pass.
        for (ULONG length; (length = take_pending()) != 0;)
            write_text(file.get(), g_Log.Chunk, length);
    }
    KeReleaseMutex(&g_Log.FileMutex, FALSE);
}

void NTAPI TalKM_FlushThread(PVOID) {
    for (;;) {
        KeWaitForSingleObject(&g_Log.FlushEvent, Executive, KernelMode, FALSE, NULL);
        flush_pass();
        // Tested after the pass, so text pending when the stop was requested is still flushed
        // before the thread ends.
        if (KeReadStateEvent(&g_Log.StopEvent))
            return;
    }
}

} // namespace

NTSTATUS Log_StartWriter(void) {
    // ThreadObject marks a running writer; a second start succeeds without creating another
    // thread.
    if (g_Log.ThreadObject)
        return STATUS_SUCCESS;
    HANDLE thread;
    NTSTATUS status =
        PsCreateSystemThread(&thread, THREAD_ALL_ACCESS, NULL, NULL, NULL, TalKM_FlushThread, NULL);
    if (!NT_SUCCESS(status))
        return status;
    PVOID object;
    // The wait in Log_StopWriter and the priority call take the thread object, not its handle, so
    // a reference is kept beside the handle.
    status = ObReferenceObjectByHandle(thread, THREAD_ALL_ACCESS, *PsThreadType, KernelMode,
                                       &object, NULL);
    if (!NT_SUCCESS(status)) {
        ZwClose(thread);
        return status;
    }
    g_Log.ThreadHandle = thread;
    g_Log.ThreadObject = static_cast<PKTHREAD>(object);
    KeSetPriorityThread(g_Log.ThreadObject, LOW_REALTIME_PRIORITY);
    return STATUS_SUCCESS;
}

void Log_StopWriter(void) {
    if (!g_Log.ThreadObject)
        return;
    // StopEvent must be set before FlushEvent. In the other order the thread could wake, flush,
    // find StopEvent still clear and go back to sleep, and the wait below would never end.
    KeSetEvent(&g_Log.StopEvent, IO_NO_INCREMENT, FALSE);
    KeSetEvent(&g_Log.FlushEvent, IO_NO_INCREMENT, FALSE);
    // The thread has to be gone before its object and the log state it uses are given up.
    KeWaitForSingleObject(g_Log.ThreadObject, Executive, KernelMode, FALSE, NULL);
    ObDereferenceObject(g_Log.ThreadObject);
    ZwClose(g_Log.ThreadHandle);
    g_Log.ThreadObject = NULL;
    g_Log.ThreadHandle = NULL;
    // KeReadStateEvent does not reset the event; left set, it would end the next writer after its
    // first flush.
    KeClearEvent(&g_Log.StopEvent);
}

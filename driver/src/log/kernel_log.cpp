// Composing and emitting kernel log records, and the flush requests of the writer thread.
#include "log_state.h"

#include <ntstrsafe.h>
#include <stdarg.h>

// Static storage starts zeroed, so the log is disabled and ObjectsCreated is FALSE until
// TalKM_LogInit runs.
TALKM_LOG g_Log;

namespace {

struct CategoryPrefix {
    ULONG mask;
    PCSTR prefix;
};

constexpr CategoryPrefix kCategories[] = {
    {LOG_INF, "INF: "}, {LOG_DMA, "DMA: "},          {LOG_URT, "URT: "}, {LOG_CSC, "CSC: "},
    {LOG_STA, "STA: "}, {LOG_SDI, "SDI: "},          {LOG_I2C, "I2C: "}, {LOG_REG, "REG: "},
    {LOG_WRN, "WRN: "}, {LOG_ERR, "ERR: ERROR!!! "},
};

// Matches the whole mask, not single bits: a record with LOG_WRN | LOG_ERR gets no category
// prefix.
PCSTR category_prefix(ULONG category) {
    for (const auto& c : kCategories)
        if (c.mask == category)
            return c.prefix;
    return "";
}

// Adds formatted text at *pos and moves *pos to the new terminator. Text that does not fit is cut,
// which is why the length is measured afterwards instead of taken from the format call.
void append(PCHAR line, ULONG* pos, PCSTR format, ...) {
    if (*pos + 1 >= VELM_LOG_LINE_BYTES)
        return;
    va_list args;
    va_start(args, format);
    RtlStringCbVPrintfA(line + *pos, VELM_LOG_LINE_BYTES - *pos, format, args);
    va_end(args);
    *pos += (ULONG)strlen(line + *pos);
}

void append_banner(PCHAR line, ULONG* pos) {
    LARGE_INTEGER now, local;
    TIME_FIELDS t;
    KeQuerySystemTime(&now);
    ExSystemTimeToLocalTime(&now, &local);
    RtlTimeToTimeFields(&local, &t);
    append(line, pos, "TalKM_Log: Logging stated at: %02i/%02i/%04i, %02i:%02i:%02i\r\n", t.Day,
           t.Month, t.Year, t.Hour, t.Minute, t.Second);
}

void append_counter_and_time(PCHAR line, ULONG* pos) {
    // The increment returns the new value, so subtracting 1 numbers the first record after a
    // restart 0.
    ULONG counter = (ULONG)InterlockedIncrement(&g_Log.RecordCounter) - 1;
    LARGE_INTEGER frequency;
    LONGLONG now = KeQueryPerformanceCounter(&frequency).QuadPart;
    // Zero marks "no record yet"; the first record sets the origin and so shows time 0.
    if (g_Log.FirstRecordTime == 0)
        g_Log.FirstRecordTime = now;
    ULONGLONG elapsed = (ULONGLONG)(now - g_Log.FirstRecordTime);
    ULONGLONG ticks = (ULONGLONG)frequency.QuadPart;
    ULONG seconds = (ULONG)(elapsed / ticks);
    // Only the remainder below one second is scaled, which keeps the product small. At 10 MHz,
    // 25000000 elapsed ticks give 2 seconds and 5000000 left over, printed as 0002.50000000.
    ULONG fraction = (ULONG)((elapsed % ticks) * 100000000ull / ticks); // 10 ns units
    append(line, pos, "%08x\t%04u.%08u\t", counter, seconds, fraction);
}

// Composes one line into g_Log.Line under the record lock; returns its length.
ULONG compose(ULONG category, PCSTR format, va_list args) {
    RtlStringCbVPrintfA(g_Log.Message, sizeof(g_Log.Message), format, args);
    ULONG pos = 0;
    g_Log.Line[0] = 0;
    if (g_Log.BannerPending) {
        // Cleared under the record lock, so one record after each restart carries the banner.
        g_Log.BannerPending = FALSE;
        append_banner(g_Log.Line, &pos);
    }
    if (Log_Output() == VELM_LOG_TO_FILE || Log_Output() == VELM_LOG_TO_RING)
        append_counter_and_time(g_Log.Line, &pos);
    append(g_Log.Line, &pos, "%s%s%s", g_Log.Prefix, category_prefix(category), g_Log.Message);
    return pos;
}

void deliver(ULONG length) {
    if (Log_Output() == VELM_LOG_TO_DEBUGGER) {
        DbgPrint("%s", g_Log.Line);
        return;
    }
    // The notice goes straight to the debugger: the record lock is held here, and a nested
    // TalKM_LogOutput would spin on it forever.
    if (LogRing_Append(&g_Log.Ring, g_Log.Line, length))
        DbgPrint("TalKM_LogOutput: Data overlap1 occured\n");
}

} // namespace

// Raises to DISPATCH_LEVEL before taking the lock, so the holder cannot be preempted by a thread
// that would then spin for it on the same processor. The returned level must go to
// Log_ReleaseRecordLock.
KIRQL Log_AcquireRecordLock(void) {
    KIRQL old = KeGetCurrentIrql();
    if (old < DISPATCH_LEVEL)
        KeRaiseIrql(DISPATCH_LEVEL, &old);
    while (InterlockedCompareExchange(&g_Log.RecordLock, 1, 0) != 0) {
        // Waits with plain reads and retries the interlocked exchange only once the lock looks
        // free, which spares the shared cache line.
        while (ReadNoFence(&g_Log.RecordLock) != 0) {
        }
    }
    return old;
}

BOOLEAN Log_TryRecordLock(void) {
    return InterlockedCompareExchange(&g_Log.RecordLock, 1, 0) == 0;
}

void Log_ReleaseRecordLock(KIRQL old) {
    // The lock is freed before the IRQL drops; the other order could leave a preempted thread
    // holding it.
    InterlockedExchange(&g_Log.RecordLock, 0);
    if (old < DISPATCH_LEVEL)
        KeLowerIrql(old);
}

void TalKM_LogOutput(ULONG category, PCSTR format, ...) {
    if (!Log_Enabled() || (category & Log_Level()) == 0)
        return;
    KIRQL irql = KeGetCurrentIrql();
    KIRQL old = irql;
    // Above DISPATCH_LEVEL the holder may be the very code this interrupt stopped, so waiting
    // might never end.
    if (irql > DISPATCH_LEVEL) {
        if (!Log_TryRecordLock())
            return;
    } else {
        old = Log_AcquireRecordLock();
    }
    ULONG output = Log_Output();
    // Checked again because a close or restart may have disabled the log while this record waited
    // for the lock.
    if (Log_Enabled()) {
        va_list args;
        va_start(args, format);
        ULONG length = compose(category, format, args);
        va_end(args);
        deliver(length);
    }
    Log_ReleaseRecordLock(old);
    // File output signals the writer after each record, whereas ring output waits for
    // TalKM_LogFlushMem. KeSetEvent may not be called above DISPATCH_LEVEL, so records from there
    // stay in the ring without a signal.
    if (output == VELM_LOG_TO_FILE && irql <= DISPATCH_LEVEL)
        TalKM_LogFlushFile();
}

// Only signals the writer and does not wait for the write. Success is also returned when the log
// is off or has another output.
NTSTATUS TalKM_LogFlushFile(void) {
    if (KeGetCurrentIrql() > DISPATCH_LEVEL)
        return STATUS_UNSUCCESSFUL;
    if (Log_Enabled() && Log_Output() == VELM_LOG_TO_FILE)
        KeSetEvent(&g_Log.FlushEvent, IO_NO_INCREMENT, FALSE);
    return STATUS_SUCCESS;
}

NTSTATUS TalKM_LogFlushMem(void) {
    KIRQL irql = KeGetCurrentIrql();
    if (irql > DISPATCH_LEVEL) {
        DbgPrint("TalKM_LogFlushMem: ERROR!!! Incorrect IRQL=%i\n", (int)irql);
        return STATUS_UNSUCCESSFUL;
    }
    if (Log_Enabled() && Log_Output() == VELM_LOG_TO_RING)
        KeSetEvent(&g_Log.FlushEvent, IO_NO_INCREMENT, FALSE);
    return STATUS_SUCCESS;
}

BOOLEAN TalKM_LogActive(void) {
    return Log_Enabled() && Log_Level() != 0;
}

// The kernel log's state, one for the whole driver, shared by the record path and the writer
// thread.
#pragma once

#include "log.h"
#include "log_ring.h"

constexpr ULONG VELM_LOG_LINE_BYTES = 8192;
constexpr ULONG VELM_LOG_FILE_NAME_CHARS = 260;
constexpr ULONG VELM_LOG_PREFIX_CHARS = 8;

struct TALKM_LOG {
    volatile LONG Enabled; // changed by exchange only
    // Changed by exchange under the record lock; read through Log_Level and Log_Output.
    volatile LONG Level;
    volatile LONG Output;
    WCHAR FileName[VELM_LOG_FILE_NAME_CHARS];
    CHAR Prefix[VELM_LOG_PREFIX_CHARS];
    volatile LONG RecordCounter;
    LONGLONG FirstRecordTime;
    BOOLEAN BannerPending;
    LOG_RING Ring;

    // Composing and appending: spun for at or below DISPATCH_LEVEL, only tried above it, so
    // that a record from an interrupt routine is dropped rather than wait for another writer.
    volatile LONG RecordLock;
    CHAR Line[VELM_LOG_LINE_BYTES];
    CHAR Message[VELM_LOG_LINE_BYTES];

    BOOLEAN ObjectsCreated;
    KMUTEX FileMutex; // the writer thread, starts and the ring's replacement
    KEVENT FlushEvent;
    KEVENT StopEvent;
    HANDLE ThreadHandle;
    PKTHREAD ThreadObject;
    UCHAR Chunk[VELM_LOG_LINE_BYTES]; // the writer's copy of pending text
};

extern TALKM_LOG g_Log;

inline BOOLEAN Log_Enabled(void) {
    return ReadAcquire(&g_Log.Enabled) != 0;
}
inline ULONG Log_Level(void) {
    return (ULONG)ReadNoFence(&g_Log.Level);
}
inline ULONG Log_Output(void) {
    return (ULONG)ReadNoFence(&g_Log.Output);
}

// The record lock: spun for at or below DISPATCH_LEVEL (raising to it), restored on release.
KIRQL Log_AcquireRecordLock(void);
BOOLEAN Log_TryRecordLock(void);
void Log_ReleaseRecordLock(KIRQL old);

// The writer thread (started once, lives until TalKM_LogClose).
NTSTATUS Log_StartWriter(void);
void Log_StopWriter(void);

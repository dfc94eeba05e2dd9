// The driver's own log: one call for every record, filtered by a category mask, sent to the
// debugger or through a memory ring and a writer thread to a file.
#pragma once

#include <ntddk.h>
#include <wdf.h>

enum VELM_LOG_CATEGORY : ULONG {
    LOG_INF = 0x1,
    LOG_DMA = 0x10,
    LOG_URT = 0x20,
    LOG_CSC = 0x40,
    LOG_STA = 0x200,
    LOG_SDI = 0x400,
    LOG_I2C = 0x800,
    LOG_REG = 0x1000,
    LOG_WRN = 0x10000,
    LOG_ERR = 0x20000,
};

enum VELM_LOG_OUTPUT : ULONG {
    VELM_LOG_TO_DEBUGGER = 1,
    VELM_LOG_TO_FILE = 2,
    VELM_LOG_TO_RING = 3,
};

// The driver's log file and line prefix.
#define VELM_LOG_FILE_NAME u"\\??\\c:\\velmkd.log"
#define VELM_LOG_PREFIX "Velm_"

constexpr ULONG VELM_LOG_MIN_RING = 8192;
constexpr ULONG VELM_LOG_RING_TAG = 0x74616C67;

// (Re)starts the log; a level mask of 0 leaves it disabled.
NTSTATUS TalKM_LogInit(PCWSTR fileName, PCSTR prefix, ULONG levelMask, ULONG output,
                       BOOLEAN deleteOld, ULONG buffSize);
// One record; callable at any IRQL. Formats use the Windows printf dialect.
void TalKM_LogOutput(ULONG category, PCSTR format, ...);
NTSTATUS TalKM_LogFlushFile(void);
NTSTATUS TalKM_LogFlushMem(void);
void TalKM_LogClose(void);
// Enabled with a non-zero level mask.
BOOLEAN TalKM_LogActive(void);

// Log files: mode 1 write (emptied), 2 read, 3 append (created when missing).
enum TALKM_FILE_MODE : ULONG {
    TALKM_FILE_OVERWRITE = 1,
    TALKM_FILE_READ = 2,
    TALKM_FILE_APPEND = 3,
};
NTSTATUS TalKM_OpenFile(PCWSTR name, ULONG mode, PHANDLE handle);
NTSTATUS TalKM_WriteFile(HANDLE handle, PVOID data, ULONG length, PULONG written);

// The entry and leave records of a driver routine: "<routine> -> ENTER" when the scope begins,
// "<routine> -> LEAVE, status=0x%08X" with the status given to leave() when it ends. With the
// category off each record costs one test of the log's state.
class VelmLogScope {
public:
    VelmLogScope(ULONG category, PCSTR routine) : category_(category), routine_(routine) {
        TalKM_LogOutput(category_, "%s -> ENTER\r\n", routine_);
    }
    ~VelmLogScope() {
        TalKM_LogOutput(category_, "%s -> LEAVE, status=0x%08X\r\n", routine_, (ULONG)status_);
    }
    VelmLogScope(const VelmLogScope&) = delete;
    VelmLogScope& operator=(const VelmLogScope&) = delete;

    // Keeps the routine's status for the leave record and hands it back.
    NTSTATUS leave(NTSTATUS status) {
        status_ = status;
        return status;
    }

private:
    ULONG category_;
    PCSTR routine_;
    NTSTATUS status_ = STATUS_SUCCESS;
};

// The scope of the enclosing routine, named `trace`.
#define VELM_LOG_SCOPE(category) VelmLogScope trace((category), __func__)

// The log options of the Parameters key: read at driver load, and again by the reload request's
// work item at passive level; each (re)starts the log.
void Velm_LoadLogOptionsAtStart(void);
EVT_WDF_WORKITEM Velm_LogOptionsWorkItem;

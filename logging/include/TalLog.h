/* TalLog: the user-mode log service.
 *
 * A log owner creates an engine for its 32-bit log handle (0 is the default log), initialises it
 * with the outputs it wants and their detail levels, sets a severity threshold per output, and
 * writes records:
 *
 *   TLCreateOwnLog -> TLInitOwnLogW -> TLSetOwnLogSeverityThreshold ... -> TLCloseOwnLog
 *
 * and for each record:
 *
 *   TLIsOwnLogRecordNeeded -> TLGetTimeStr, TLGetErrorStrW -> TLOwnLogOutput ->
 * TLDestroyInternalStr
 *
 * Every function may be called from any thread. Texts are UTF-16 (WCHAR). */
#ifndef TALLOG_H
#define TALLOG_H

#include "velm_basetypes.h"

#define TALLOG_API __attribute__((visibility("default")))

/* Severities. */
#define TL_SEVERITY_DEBUG 0
#define TL_SEVERITY_TRACE 1
#define TL_SEVERITY_NOTICE 2
#define TL_SEVERITY_WARNING 3
#define TL_SEVERITY_ERROR 4
#define TL_SEVERITY_MANDATORY 5

/* Output types for TLSetOwnLogSeverityThreshold. */
#define TL_OUTPUT_SYSTEM 1
#define TL_OUTPUT_FILE 2
#define TL_OUTPUT_IDE 3

/* One log record, filled by the caller and read by the library. */
typedef struct TLOwnLogRecord {
    DWORD dwProcessId;
    DWORD dwThreadId;
    const char* lpszTime;      /* from TLGetTimeStr */
    const char* lpszComponent; /* group of the writer */
    HMODULE hModule;
    const char* lpszModule;
    const WCHAR* lpszFile;
    const char* lpszFunction;
    DWORD dwLine;
    DWORD dwSeverity;         /* default 5 */
    DWORD dwCode;             /* default 0xFFFFFFFF */
    const WCHAR* lpszMessage; /* from TLGetErrorStrW */
    int nDay;                 /* local date, filled by TLGetTimeStr; nDay default -1 */
    int nMonth;
    int nYear;
} TLOwnLogRecord;

VELM_EXTERN_C_BEGIN

/* 0 when the handle's engine exists or was created; -1 for handle 0, for handles of 0x80808080
 * or more, or when memory runs out. */
TALLOG_API int TLCreateOwnLog(DWORD dwLogHandle);

/* Opens the outputs whose detail level is non-zero (1-5 choose the record layout). A second call
 * on an open log shares it. 0 or -1. */
TALLOG_API int TLInitOwnLogW(DWORD dwLogHandle, const WCHAR* lpszName, const WCHAR* lpszLogDir,
                             ULONG_PTR dwReserved, BYTE bReserved, DWORD dwSysDetail,
                             DWORD dwFileDetail, DWORD dwIdeDetail);

/* Thresholds of 5 or more are stored as 4. 0 or -1. */
TALLOG_API int TLSetOwnLogSeverityThreshold(DWORD dwLogHandle, DWORD dwThreshold,
                                            DWORD dwOutputType);

TALLOG_API BYTE TLIsOwnLogRecordNeeded(DWORD dwLogHandle, DWORD dwSeverity, HMODULE hModule);

/* 0, or -1 when the handle has no engine or no output with a non-zero detail level. */
TALLOG_API int TLOwnLogOutput(DWORD dwLogHandle, const TLOwnLogRecord* pRecord);

/* A new text of at most 511 characters; free it with TLDestroyInternalStr. */
TALLOG_API WCHAR* TLGetErrorStrW(const WCHAR* lpszFormat, ...);

/* A new local time text; also stores the local date in the record. */
TALLOG_API char* TLGetTimeStr(TLOwnLogRecord* pRecord);

/* Frees the texts of TLGetTimeStr and TLGetErrorStrW and sets the pointers to NULL. */
TALLOG_API void TLDestroyInternalStr(char** ppszTime, WCHAR** ppszMessage);

/* Always 0. */
TALLOG_API int TLCloseOwnLog(DWORD dwLogHandle);

VELM_EXTERN_C_END

#endif

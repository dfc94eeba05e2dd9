/*
 * Completes a log record with process, module and site data and hands it to this build's log,
 * after record_needed() has let its severity through.
 */
#include "log_site.h"

#include "build_identity.h"

namespace orvsdi::log {

bool record_needed(DWORD severity) {
    return TLIsOwnLogRecordNeeded(build::log_handle(), severity, build::module_handle()) != 0;
}

void output(const Site& site, DWORD severity, DWORD code, TLOwnLogRecord& record, char* time,
            WCHAR* message) {
    record.dwProcessId = GetCurrentProcessId();
    record.dwThreadId = GetCurrentThreadId();
    record.lpszTime = time;
    record.lpszComponent = site.group;
    record.hModule = build::module_handle();
    record.lpszModule = build::kModuleName;
    record.lpszFile = site.file;
    record.lpszFunction = site.function;
    record.dwLine = site.line;
    record.dwSeverity = severity;
    record.dwCode = code;
    record.lpszMessage = message;
    TLOwnLogOutput(build::log_handle(), &record);
    // The record points at both texts, so they may be freed only after the output call.
    TLDestroyInternalStr(&time, &message);
}

} // namespace orvsdi::log

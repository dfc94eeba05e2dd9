/*
 * Fills a log record by hand and gives it to the log service under a fixed component and module
 * name; callers ask log_record_needed first, as MOVIE_LOG does, so message text is made only for
 * records the service wants.
 */
#include "movie_log.h"

DWORD GetMovieMakerLogTag() {
    return 0;
}
const char* GetMovieMakerComponent() {
    return "MovieMaker";
}
const char* GetMovieMakerModuleName() {
    return "TalMovieMaker";
}

HMODULE GetMovieMakerModuleHandle() {
    // Looked up once and kept, even if null; GetModuleHandleW takes no reference, so there is
    // nothing to release.
    static const HMODULE module = GetModuleHandleW(u"TalMovieMaker.dll");
    return module;
}

namespace moviemaker {

bool log_record_needed(DWORD severity) {
    return TLIsOwnLogRecordNeeded(GetMovieMakerLogTag(), severity, GetMovieMakerModuleHandle()) !=
           0;
}

void log_output(DWORD severity, const char* function, DWORD line, WCHAR* message) {
    TLOwnLogRecord record{};
    char* time = TLGetTimeStr(&record);
    record.dwProcessId = GetCurrentProcessId();
    record.dwThreadId = GetCurrentThreadId();
    record.lpszTime = time;
    record.lpszComponent = GetMovieMakerComponent();
    record.hModule = GetMovieMakerModuleHandle();
    record.lpszModule = GetMovieMakerModuleName();
    record.lpszFile = u"TalMovieMaker";
    record.lpszFunction = function;
    record.dwLine = line;
    record.dwSeverity = severity;
    record.dwCode = 0xFFFFFFFF;
    record.lpszMessage = message;
    TLOwnLogOutput(GetMovieMakerLogTag(), &record);
    // Freed only after the output call, because the record points at both strings.
    TLDestroyInternalStr(&time, &message);
}

} // namespace moviemaker

// The library's log identity and its record path: handle 0, for which no engine is ever made,
// so records are prepared only when the log service asks for them.
#pragma once

#include <TalLog.h>
#include <windows.h>

DWORD GetMovieMakerLogTag();
const char* GetMovieMakerComponent();
const char* GetMovieMakerModuleName();
HMODULE GetMovieMakerModuleHandle();

namespace moviemaker {

bool log_record_needed(DWORD severity);
// Writes the record and frees the message.
void log_output(DWORD severity, const char* function, DWORD line, WCHAR* message);

} // namespace moviemaker

// MOVIE_LOG(TL_SEVERITY_ERROR, u"format %d", value)
#define MOVIE_LOG(severity, ...)                                                                   \
    do {                                                                                           \
        if (moviemaker::log_record_needed(severity))                                               \
            moviemaker::log_output(severity, __func__, __LINE__, TLGetErrorStrW(__VA_ARGS__));     \
    } while (0)
#define MOVIE_TRACE(...) MOVIE_LOG(TL_SEVERITY_TRACE, __VA_ARGS__)
#define MOVIE_ERROR(...) MOVIE_LOG(TL_SEVERITY_ERROR, __VA_ARGS__)

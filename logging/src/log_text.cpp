/*
 * Builds message and time texts in malloc memory and falls back to two static arrays when malloc
 * fails, so callers get a non-null pointer either way. The free functions tell the two kinds apart
 * by address, so a text must go back to the function that matches its maker.
 */
#include "log_text.h"

#include <windows.h>

#include <cstdlib>

namespace tallog {
namespace {

WCHAR kNoMessage[] = u"Can't prepare error message";
char kNoTime[] = "error_data error_time";

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kUnixEpochFileTime = 116444736000000000ULL;

} // namespace

WCHAR* FormatMessageText(const WCHAR* format, va_list args) {
    auto* text = static_cast<WCHAR*>(std::malloc(kMessageCapacity * sizeof(WCHAR)));
    if (!text)
        return kNoMessage;
    text[0] = 0;
    if (format)
        _vsnwprintf(text, kMessageCapacity, format, args);
    // A message that fills the buffer is left without a terminator, so the last of the 512 cells
    // is overwritten.
    text[kMessageCapacity - 1] = 0;
    return text;
}

char* MakeTimeText(TLOwnLogRecord* record) {
    constexpr size_t kCapacity = 32;
    auto* text = static_cast<char*>(std::malloc(kCapacity));
    // Returning here leaves the record's date as it was, since the clock has not been read yet.
    if (!text)
        return kNoTime;
    SYSTEMTIME now;
    GetLocalTime(&now);
    if (record) {
        record->nDay = now.wDay;
        record->nMonth = now.wMonth;
        record->nYear = now.wYear;
    }
    sprintf_s(text, kCapacity, "%02d.%02d.%d %02d:%02d:%02d.%hu", now.wDay, now.wMonth, now.wYear,
              now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return text;
}

void FreeTimeText(char* text) {
    if (text != kNoTime)
        std::free(text);
}

void FreeMessageText(WCHAR* text) {
    if (text != kNoMessage)
        std::free(text);
}

DWORD CurrentTime32() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG ticks = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<DWORD>((ticks - kUnixEpochFileTime) / 10000000ULL);
}

} // namespace tallog

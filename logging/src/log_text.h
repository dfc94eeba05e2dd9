// The texts the library hands to callers: formatted messages and local time texts.
#pragma once

#include "TalLog.h"

#include <cstdarg>

namespace tallog {

inline constexpr size_t kMessageCapacity = 512;

// A new message of at most 511 characters, or the static "Can't prepare error message" when
// memory runs out.
WCHAR* FormatMessageText(const WCHAR* format, va_list args);

// A new "dd.mm.yyyy hh:mm:ss.ms" local time text, or the static "error_data error_time". Stores
// the local date in the record when one is given.
char* MakeTimeText(TLOwnLogRecord* record);

// Frees texts made above; the static fallback texts are left alone.
void FreeTimeText(char* text);
void FreeMessageText(WCHAR* text);

// Seconds since 1970 on the system clock, cut to 32 bits.
DWORD CurrentTime32();

} // namespace tallog

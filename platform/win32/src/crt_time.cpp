// MSVC's asctime text: "Wed Jan 02 02:03:55 1980\n".
#include "velm_crt.h"

#include <cstdio>

namespace {

constexpr size_t kLength = 26; // 24 characters, "\n" and the terminator

// False for fields a time text cannot show.
bool printable(const struct tm* t) {
    return t && t->tm_wday >= 0 && t->tm_wday <= 6 && t->tm_mon >= 0 && t->tm_mon <= 11 &&
           t->tm_mday >= 1 && t->tm_mday <= 31 && t->tm_hour >= 0 && t->tm_hour <= 23 &&
           t->tm_min >= 0 && t->tm_min <= 59 && t->tm_sec >= 0 && t->tm_sec <= 60 &&
           t->tm_year >= -1900 && t->tm_year <= 9999 - 1900;
}

bool format_time(char (&out)[kLength], const struct tm* t) {
    static const char kDays[] = "SunMonTueWedThuFriSat";
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (!printable(t)) {
        errno = EINVAL;
        return false;
    }
    std::snprintf(out, kLength, "%.3s %.3s %02d %02d:%02d:%02d %04d\n", kDays + 3 * t->tm_wday,
                  kMonths + 3 * t->tm_mon, t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec,
                  t->tm_year + 1900);
    return true;
}

} // namespace

// Defines the C library's own asctime symbol, which this layer replaces in the process.
char* asctime(const struct tm* time) noexcept {
    thread_local char text[kLength];
    return format_time(text, time) ? text : nullptr;
}

WCHAR* _wasctime(const struct tm* time) {
    thread_local WCHAR text[kLength];
    char narrow[kLength];
    if (!format_time(narrow, time))
        return nullptr;
    for (size_t i = 0; i < kLength; ++i)
        text[i] = static_cast<unsigned char>(narrow[i]);
    return text;
}

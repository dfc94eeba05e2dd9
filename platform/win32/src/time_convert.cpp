// Calendar arithmetic of FILETIME and SYSTEMTIME (proleptic Gregorian, 1601 to 30827).
#include "time_internal.h"

#include "handleapi.h"
#include "sysinfoapi.h"

namespace velm::win32 {
namespace {

constexpr LONGLONG kSecondsPerDay = 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr LONGLONG kUnixEpochDays = 134774;

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool is_leap(LONGLONG y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table. ticks_from_system_time tests the month
// earlier in the same condition, so its order matters.
unsigned days_in_month(LONGLONG y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
LONGLONG days_from_civil(LONGLONG y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = unsigned(y - era * 400);
    // Months count from March as 0, and (153 * month + 2) / 5 gives the days before each: 31 for
    // April, 306 for January.
    unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, 146097 days, and 719468 moves day 0 to 1970-01-01. That date has era 4,
    // year 369 and day 135080 of the era: 584388 + 135080 - 719468 = 0.
    return era * 146097 + LONGLONG(doe) - 719468;
}

void civil_from_days(LONGLONG z, LONGLONG& y, unsigned& m, unsigned& d) {
    z += 719468;
    LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days before dividing by 365. Day 135080 gives (135080 - 92 + 3 - 0) / 365
    // = 369.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = LONGLONG(yoe) + era * 400 + (m <= 2);
}

} // namespace

std::optional<ULONGLONG> ticks_from_system_time(const SYSTEMTIME& t) {
    // The year limit keeps results below 2^63, so the signed arithmetic fits and
    // system_time_from_ticks accepts whatever this returns. A leap second, 60, is refused.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > days_in_month(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 ||
        t.wSecond > 59 || t.wMilliseconds > 999)
        return std::nullopt;
    LONGLONG days = days_from_civil(t.wYear, t.wMonth, t.wDay) + kUnixEpochDays;
    LONGLONG seconds = days * kSecondsPerDay + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    return ULONGLONG(seconds * kTicksPerSecond + t.wMilliseconds * kTicksPerMillisecond);
}

std::optional<SYSTEMTIME> system_time_from_ticks(ULONGLONG ticks) {
    if (ticks >= 0x8000000000000000ULL)
        return std::nullopt;
    // Drops what is below a millisecond, so converting there and back can lose up to 9999 ticks.
    LONGLONG ms = LONGLONG(ticks) / kTicksPerMillisecond;
    LONGLONG days = ms / (kSecondsPerDay * 1000);
    LONGLONG ms_of_day = ms % (kSecondsPerDay * 1000);
    LONGLONG year;
    unsigned month, day;
    civil_from_days(days - kUnixEpochDays, year, month, day);
    SYSTEMTIME t{};
    t.wYear = WORD(year);
    t.wMonth = WORD(month);
    t.wDay = WORD(day);
    t.wDayOfWeek = WORD((days + 1) % 7); // 1601-01-01 was a Monday
    // For example, 3723004 ms into the day is 01:02:03.004.
    t.wHour = WORD(ms_of_day / 3600000);
    t.wMinute = WORD(ms_of_day / 60000 % 60);
    t.wSecond = WORD(ms_of_day / 1000 % 60);
    t.wMilliseconds = WORD(ms_of_day % 1000);
    return t;
}

} // namespace velm::win32

using namespace velm::win32;

BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
    // Null pointers and out-of-range values leave t empty and share one error path, on which the
    // output is not written.
    std::optional<SYSTEMTIME> t;
    if (lpFileTime && lpSystemTime)
        t = system_time_from_ticks(ticks_of(*lpFileTime));
    if (!t) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpSystemTime = *t;
    return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
    // Stays empty for a null pointer as well as for invalid fields, so both end in the same error
    // with the output untouched.
    std::optional<ULONGLONG> ticks;
    if (lpSystemTime && lpFileTime)
        ticks = ticks_from_system_time(*lpSystemTime);
    if (!ticks) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpFileTime = filetime_of(*ticks);
    return TRUE;
}

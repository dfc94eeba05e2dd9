/*
 * Tests conversion between calendar times and 64-bit file times, the replaceable clock and the
 * performance and tick counters. Small helpers build dates, join or split the two halves of a file
 * time and turn a SYSTEMTIME into a comparable tuple. Clock tests install an override with
 * set_clock_override, either fixed or advancing, and then read it back through the ordinary time
 * calls. The override applies to the whole process, so the fixture removes it after each test.
 */
#include <windows.h>
#include "velm/win32/clock.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace velm::win32;

namespace {

ULONGLONG ticks(const FILETIME& ft) {
    // The cast must come before the shift, because shifting a 32-bit value by 32 is undefined.
    return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
FILETIME filetime(ULONGLONG t) {
    // The first cast keeps the low 32 bits, and the shift brings the high half down.
    return FILETIME{DWORD(t), DWORD(t >> 32)};
}

SYSTEMTIME date(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

// The weekday is left out because date does not fill it in. The order from year to milliseconds
// makes tuple comparison chronological.
auto fields(const SYSTEMTIME& t) {
    return std::tuple(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

// Restores the real clock after each test.
class Clock : public ::testing::Test {
protected:
    void TearDown() override { set_clock_override(std::nullopt); }
};

TEST(TimeConversion, FileTimesAndSystemTimesRoundTrip) {
    struct Case {
        SYSTEMTIME time;
        // These are 100 ns units counted from the start of 1601, so the first row is 0 and 15.25
        // seconds make up the final 152500000 of the third.
        ULONGLONG ticks;
        // Sunday is 0, so the first row falls on a Monday.
        WORD day_of_week;
    } cases[] = {
        {date(1601, 1, 1), 0, 1},
        {date(1970, 1, 1), 116444736000000000ULL, 4},
        {date(2000, 2, 29, 12, 30, 15, 250), 125963010152500000ULL, 2},
        {date(2024, 12, 31, 23, 59, 59, 999), 133801631999990000ULL, 2},
    };
    for (const auto& c : cases) {
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft)) << c.ticks;
        EXPECT_EQ(ticks(ft), c.ticks);
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(fields(back), fields(c.time));
        EXPECT_EQ(back.wDayOfWeek, c.day_of_week) << c.ticks;
    }
}

TEST(TimeConversion, InvalidInputFails) {
    // The rows are 29 February outside a leap year, month 13, 31 April, a year before 1601, hour
    // 24 and millisecond 1000.
    for (const SYSTEMTIME& bad :
         {date(2023, 2, 29), date(2024, 13, 1), date(2024, 4, 31), date(1600, 12, 31),
          date(2024, 1, 1, 24), date(2024, 1, 1, 0, 0, 0, 1000)}) {
        FILETIME ft{};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft)) << bad.wYear << "-" << bad.wMonth;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    // With the top bit set, the value is beyond what a signed 64-bit count can hold.
    FILETIME too_big = filetime(0x8000000000000000ULL);
    SYSTEMTIME out{};
    EXPECT_FALSE(FileTimeToSystemTime(&too_big, &out));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &out));
    EXPECT_FALSE(FileTimeToLocalFileTime(&too_big, nullptr));
}

TEST_F(Clock, FixedOverrideSetsLocalAndSystemTime) {
    SYSTEMTIME set = date(2011, 3, 27, 1, 59, 58, 500);
    ASSERT_TRUE(set_clock_override(set, ClockMode::fixed));
    SYSTEMTIME local{}, utc{};
    GetLocalTime(&local);
    EXPECT_EQ(fields(local), fields(set));
    EXPECT_EQ(local.wDayOfWeek, 0); // a Sunday

    GetSystemTime(&utc);
    FILETIME local_ft{}, utc_ft{}, now_ft{}, converted{};
    SystemTimeToFileTime(&local, &local_ft);
    SystemTimeToFileTime(&utc, &utc_ft);
    // The signed cast matters where local time is behind UTC: one hour behind wraps as unsigned
    // but reads as -36000000000.
    EXPECT_EQ(LONGLONG(ticks(local_ft) - ticks(utc_ft)), local_time_bias());
    GetSystemTimeAsFileTime(&now_ft);
    // Exact equality between separate calls works only because the fixed clock does not move.
    EXPECT_EQ(ticks(now_ft), ticks(utc_ft));
    ASSERT_TRUE(FileTimeToLocalFileTime(&now_ft, &converted));
    EXPECT_EQ(ticks(converted), ticks(local_ft));

    GetLocalTime(&local);
    EXPECT_EQ(fields(local), fields(set)); // still there
    // 30 February is rejected, and the earlier override stays in force.
    EXPECT_FALSE(set_clock_override(date(2011, 2, 30)));
    GetLocalTime(&local);
    EXPECT_EQ(fields(local), fields(set));
}

TEST_F(Clock, AdvancingOverrideCrossesMidnight) {
    SYSTEMTIME set = date(2012, 12, 31, 23, 59, 59, 998);
    ASSERT_TRUE(set_clock_override(set, ClockMode::advancing));
    SYSTEMTIME local{};
    GetLocalTime(&local);
    EXPECT_GE(fields(local), fields(set)); // a descheduled thread may already read 2013
    // The clock starts 2 ms before midnight, so this loop ends as soon as the year changes.
    do
        GetLocalTime(&local);
    while (local.wYear == 2012);
    // The expected value borrows the minute, second and millisecond just read, since the loop may
    // notice midnight late. This checks the date and hour, and the minute is checked separately.
    EXPECT_EQ(fields(local),
              fields(date(2013, 1, 1, 0, local.wMinute, local.wSecond, local.wMilliseconds)));
    EXPECT_EQ(local.wMinute, 0);
}

TEST_F(Clock, RealClockReturnsAfterOverride) {
    ASSERT_TRUE(set_clock_override(date(1999, 1, 1), ClockMode::fixed));
    ASSERT_TRUE(set_clock_override(std::nullopt));
    SYSTEMTIME local{};
    GetLocalTime(&local);
    EXPECT_GE(local.wYear, 2024);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME utc{}, from_ft{};
    GetSystemTime(&utc);
    FileTimeToSystemTime(&now, &from_ft);
    // The two readings are taken at different moments, so only the year is compared.
    EXPECT_EQ(utc.wYear, from_ft.wYear);
}

TEST(Counters, MonotonicAtTenMegahertz) {
    LARGE_INTEGER frequency{}, a{}, b{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 10000000);
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    ULONGLONG tick = GetTickCount64();
    // Waiting for the tick count to change guarantees that time passes between the two counter
    // readings.
    while (GetTickCount64() == tick) {
    }
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    EXPECT_GT(b.QuadPart, a.QuadPart);
    DWORD tick32 = GetTickCount();
    // Unsigned subtraction stays right if the low half wraps between the calls: 5 - 0xFFFFFFFE
    // gives 7.
    EXPECT_LT(DWORD(GetTickCount64()) - tick32, 1000u); // the low 32 bits of the same count
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

} // namespace

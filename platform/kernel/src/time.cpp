// Performance counter, system and local time, tick counts and processor stalls.
#include "ntddk.h"
#include "time_scale.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace velm::kernel {

// Unset, zero, negative or non-numeric text all give 1, so callers can divide by the result. The
// variable is read again on each call.
unsigned time_scale() {
    const char* text = std::getenv("VELMORA_TIME_SCALE");
    long value = text ? std::strtol(text, nullptr, 10) : 1;
    return value > 0 ? (unsigned)value : 1;
}

} // namespace velm::kernel

namespace {

// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr LONGLONG kEpochDelta = 116444736000000000LL;
// Stalls from this length on are long: slept, not spun.
constexpr ULONG kLongStallMicroseconds = 1000;

// The steady clock does not jump when the wall clock is set. Division drops the remainder: 1234 ns
// becomes 12 units.
LONGLONG steady_100ns() {
    auto d = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count() / 100;
}

} // namespace

LARGE_INTEGER NTAPI KeQueryPerformanceCounter(PLARGE_INTEGER PerformanceFrequency) {
    // Ten million counts per second matches the 100 ns units of the value returned.
    if (PerformanceFrequency)
        PerformanceFrequency->QuadPart = 10000000;
    LARGE_INTEGER value;
    value.QuadPart = steady_100ns();
    return value;
}

void NTAPI KeQuerySystemTime(PLARGE_INTEGER CurrentTime) {
    auto d = std::chrono::system_clock::now().time_since_epoch();
    CurrentTime->QuadPart =
        std::chrono::duration_cast<std::chrono::nanoseconds>(d).count() / 100 + kEpochDelta;
}

void NTAPI ExSystemTimeToLocalTime(PLARGE_INTEGER SystemTime, PLARGE_INTEGER LocalTime) {
    // The offset is looked up for the given moment, not for now, so daylight saving follows the
    // converted date. At two hours east of UTC, 7200 seconds' worth of units are added.
    time_t seconds = (time_t)((SystemTime->QuadPart - kEpochDelta) / 10000000);
    struct tm local {};
    localtime_r(&seconds, &local);
    LocalTime->QuadPart = SystemTime->QuadPart + (LONGLONG)local.tm_gmtoff * 10000000;
}

void NTAPI RtlTimeToTimeFields(PLARGE_INTEGER Time, PTIME_FIELDS TimeFields) {
    LONGLONG units = Time->QuadPart - kEpochDelta;
    LONGLONG seconds = units / 10000000;
    LONGLONG rest = units % 10000000;
    // Division truncates towards zero, so times before 1970 need a borrow. One unit before the
    // epoch gives seconds 0 and rest -1, corrected to -1 and 9999999, which yields 999
    // milliseconds in the last second of 1969.
    if (rest < 0) {
        rest += 10000000;
        seconds--;
    }
    time_t t = (time_t)seconds;
    struct tm fields {};
    gmtime_r(&t, &fields);
    TimeFields->Year = (CSHORT)(fields.tm_year + 1900);
    TimeFields->Month = (CSHORT)(fields.tm_mon + 1);
    TimeFields->Day = (CSHORT)fields.tm_mday;
    TimeFields->Hour = (CSHORT)fields.tm_hour;
    TimeFields->Minute = (CSHORT)fields.tm_min;
    TimeFields->Second = (CSHORT)fields.tm_sec;
    TimeFields->Milliseconds = (CSHORT)(rest / 10000);
    TimeFields->Weekday = (CSHORT)fields.tm_wday;
}

ULONG NTAPI KeQueryTimeIncrement(void) {
    // In 100 ns units this is 15.625 ms. KeQueryTickCount divides by it, giving 64 ticks per
    // second.
    return 156250;
}

ULONGLONG NTAPI KeQueryInterruptTime(void) {
    return (ULONGLONG)steady_100ns();
}

void NTAPI KeQueryTickCount(PLARGE_INTEGER TickCount) {
    TickCount->QuadPart = steady_100ns() / KeQueryTimeIncrement();
}

// Every stall is divided by the time scale (a stepped card needs no settling time, so a large
// scale makes stalls free); long ones are slept rather than spun.
void NTAPI KeStallExecutionProcessor(ULONG MicroSeconds) {
    // Whole-number division can reach zero: 50 microseconds at scale 100 returns at once.
    const auto length = std::chrono::microseconds(MicroSeconds / velm::kernel::time_scale());
    if (length.count() == 0)
        return;
    // The choice depends on the requested length, not the scaled one: 2000 microseconds at scale 4
    // is slept for 500.
    if (MicroSeconds >= kLongStallMicroseconds) {
        std::this_thread::sleep_for(length);
        return;
    }
    auto end = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < end) {
    }
}

/*
 * Stored time-outs and a transfer length become a read plan or a write total in milliseconds,
 * which the timer start turns into a relative due time.
 */
#include "uart_timeouts.h"

namespace {

constexpr ULONG kMaxDword = 0xFFFFFFFF;
// About 34 years: far beyond any wait, and small enough for the timer's clock.
constexpr ULONG64 kLongestTimerMs = 1ull << 40;

ULONG64 total_ms(ULONG multiplier, ULONG length, ULONG constant) {
    ULONG64 product = (ULONG64)multiplier * length; // fits: both factors are 32-bit
    ULONG64 sum;
    if (__builtin_add_overflow(product, (ULONG64)constant, &sum))
        return ~0ull;
    return sum;
}

} // namespace

VELM_READ_PLAN VelmUART_PlanRead(const VELM_UART_TIMEOUTS& t, ULONG length) {
    VELM_READ_PLAN plan{};
    if (t.RxI == kMaxDword && t.RxM == 0 && t.RxC == 0) {
        plan.Immediate = TRUE;
        return plan;
    }
    if (t.RxI == kMaxDword && t.RxM == kMaxDword && t.RxC != 0 && t.RxC != kMaxDword) {
        plan.AnyByte = TRUE;
        plan.TotalMs = t.RxC;
        return plan;
    }
    // With RxM 2, length 100 and RxC 50 the total is 250 ms. RxI passes through unchanged, even as
    // MAXDWORD.
    plan.TotalMs = total_ms(t.RxM, length, t.RxC);
    plan.IntervalMs = t.RxI;
    return plan;
}

ULONG64 VelmUART_WriteTotalMs(const VELM_UART_TIMEOUTS& t, ULONG length) {
    return total_ms(t.TxM, length, t.TxC);
}

void VelmUART_StartTimer(WDFTIMER timer, ULONG64 milliseconds) {
    if (milliseconds > kLongestTimerMs)
        milliseconds = kLongestTimerMs;
    // Timer units are 100 ns and a negative value counts from now, so 5 ms becomes -50000. The
    // bound keeps the product near 1.1e16, well inside a LONGLONG.
    WdfTimerStart(timer, -(LONGLONG)(milliseconds * 10000));
}

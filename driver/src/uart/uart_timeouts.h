// How long a read or write may take, from the stored time-outs in COMMTIMEOUTS semantics, in
// 64-bit saturating arithmetic.
#pragma once

#include "uart_state.h"

struct VELM_READ_PLAN {
    BOOLEAN Immediate; // return at once with what the ring holds (interval MAXDWORD, 0, 0)
    BOOLEAN AnyByte;   // return as soon as a byte is there (MAXDWORD, MAXDWORD, 0 < c < MAXDWORD)
    ULONG64 TotalMs;   // 0: no total time-out
    ULONG IntervalMs;  // 0: no interval time-out
};

VELM_READ_PLAN VelmUART_PlanRead(const VELM_UART_TIMEOUTS& t, ULONG length);
// 0: no time-out.
ULONG64 VelmUART_WriteTotalMs(const VELM_UART_TIMEOUTS& t, ULONG length);
// Starts a one-shot timer; the longest time-outs are held at a bound the timer can keep.
void VelmUART_StartTimer(WDFTIMER timer, ULONG64 milliseconds);

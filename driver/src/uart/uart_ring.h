// Byte rings of the UART. Callers hold the interrupt lock (or are the interrupt routine).
#pragma once

#include "uart_state.h"

// A full ring drops its oldest byte.
void VelmUART_RingPush(UART_RING* ring, UCHAR byte);
// Moves as many bytes as fit without dropping any; returns how many.
ULONG VelmUART_RingPushSome(UART_RING* ring, const UCHAR* bytes, ULONG count);
BOOLEAN VelmUART_RingPop(UART_RING* ring, PUCHAR byte);
// Pops up to `count` bytes; returns how many.
ULONG VelmUART_RingPopSome(UART_RING* ring, PUCHAR bytes, ULONG count);
void VelmUART_RingClear(UART_RING* ring);

// Storage: allocated at `size` and emptied (FALSE, ring unchanged, when the pool has none).
BOOLEAN VelmUART_RingAlloc(UART_RING* ring, ULONG size);
void VelmUART_RingFree(UART_RING* ring);

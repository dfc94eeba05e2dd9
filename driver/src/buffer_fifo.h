// A ring of buffer numbers (ReadyFifo, DoneFifo): storage from non-paged pool, kept and reused
// while it is large enough.
#pragma once

#include <ntddk.h>

constexpr ULONG VELM_FIFO_TAG = 0x5161726E;

struct VELM_BUFFER_FIFO {
    PULONG Items;
    ULONG Capacity;
    ULONG Head; // position of the oldest number
    ULONG Count;
};

// Empties the ring and makes room for `capacity` numbers; FALSE when the storage could not be
// allocated (the ring is then empty with its old storage).
BOOLEAN VelmFifo_Reserve(VELM_BUFFER_FIFO* fifo, ULONG capacity);
void VelmFifo_Free(VELM_BUFFER_FIFO* fifo);
void VelmFifo_Clear(VELM_BUFFER_FIFO* fifo);
BOOLEAN VelmFifo_Push(VELM_BUFFER_FIFO* fifo, ULONG number);
BOOLEAN VelmFifo_Pop(VELM_BUFFER_FIFO* fifo, PULONG number);
// The i-th oldest number; i below Count.
ULONG VelmFifo_Peek(const VELM_BUFFER_FIFO* fifo, ULONG i);
// Exchanges the two oldest numbers; needs two.
void VelmFifo_SwapOldest(VELM_BUFFER_FIFO* fifo);

/*
 * Keeps buffer numbers in a ring, oldest first. Head marks the oldest entry and Count the fill,
 * and both adding and reading turn an age into a slot through the same modulo step. Nothing here
 * locks, so callers must serialise access.
 */
#include "dma_frames.h"

namespace {

ULONG position(const VELM_BUFFER_FIFO* fifo, ULONG i) {
    // With Capacity 4 and Head 3, entry 2 is in slot 1. Capacity must not be 0.
    return (fifo->Head + i) % fifo->Capacity;
}

} // namespace

BOOLEAN VelmFifo_Reserve(VELM_BUFFER_FIFO* fifo, ULONG capacity) {
    // Queued numbers are dropped even when the allocation below fails; the old storage then stays
    // usable.
    VelmFifo_Clear(fifo);
    if (capacity <= fifo->Capacity)
        return TRUE;
    auto* items = static_cast<PULONG>(
        ExAllocatePoolWithTag(NonPagedPool, (SIZE_T)capacity * sizeof(ULONG), VELM_FIFO_TAG));
    if (!items)
        return FALSE;
    VelmFifo_Free(fifo);
    fifo->Items = items;
    fifo->Capacity = capacity;
    return TRUE;
}

void VelmFifo_Free(VELM_BUFFER_FIFO* fifo) {
    if (fifo->Items)
        ExFreePoolWithTag(fifo->Items, VELM_FIFO_TAG);
    *fifo = {};
}

void VelmFifo_Clear(VELM_BUFFER_FIFO* fifo) {
    fifo->Head = 0;
    fifo->Count = 0;
}

BOOLEAN VelmFifo_Push(VELM_BUFFER_FIFO* fifo, ULONG number) {
    if (fifo->Count >= fifo->Capacity)
        return FALSE;
    fifo->Items[position(fifo, fifo->Count)] = number;
    ++fifo->Count;
    return TRUE;
}

BOOLEAN VelmFifo_Pop(VELM_BUFFER_FIFO* fifo, PULONG number) {
    if (fifo->Count == 0)
        return FALSE;
    *number = fifo->Items[fifo->Head];
    fifo->Head = position(fifo, 1);
    --fifo->Count;
    return TRUE;
}

ULONG VelmFifo_Peek(const VELM_BUFFER_FIFO* fifo, ULONG i) {
    // The index must be below Count, or a stale slot is read.
    return fifo->Items[position(fifo, i)];
}

void VelmFifo_SwapOldest(VELM_BUFFER_FIFO* fifo) {
    // Needs at least two queued numbers.
    ULONG first = position(fifo, 0), second = position(fifo, 1);
    ULONG number = fifo->Items[first];
    fifo->Items[first] = fifo->Items[second];
    fifo->Items[second] = number;
}

/*
 * Bytes enter at Write and leave at Read, and both indexes wrap to 0 at Size. Read equals Write in
 * a full ring as well as in an empty one, so Count tells the two apart. No function here takes a
 * lock, so callers must serialize them.
 */
#include "uart_ring.h"

namespace {

ULONG next(const UART_RING* ring, ULONG index) {
    return index + 1 == ring->Size ? 0 : index + 1;
}

} // namespace

void VelmUART_RingPush(UART_RING* ring, UCHAR byte) {
    if (!ring->Buffer)
        return;
    ring->Buffer[ring->Write] = byte;
    ring->Write = next(ring, ring->Write);
    // In a full ring the byte above replaced the oldest one, so Read moves on and Count stays.
    // With Size 4 and both indexes at 2, slot 2 is overwritten and both become 3.
    if (ring->Count == ring->Size)
        ring->Read = next(ring, ring->Read);
    else
        ring->Count++;
}

ULONG VelmUART_RingPushSome(UART_RING* ring, const UCHAR* bytes, ULONG count) {
    ULONG pushed = 0;
    // A freed ring has Size 0, so nothing is pushed and 0 is returned.
    while (pushed < count && ring->Count < ring->Size)
        VelmUART_RingPush(ring, bytes[pushed++]);
    return pushed;
}

BOOLEAN VelmUART_RingPop(UART_RING* ring, PUCHAR byte) {
    if (ring->Count == 0)
        return FALSE;
    *byte = ring->Buffer[ring->Read];
    ring->Read = next(ring, ring->Read);
    ring->Count--;
    return TRUE;
}

ULONG VelmUART_RingPopSome(UART_RING* ring, PUCHAR bytes, ULONG count) {
    ULONG popped = 0;
    while (popped < count && VelmUART_RingPop(ring, bytes + popped))
        popped++;
    return popped;
}

void VelmUART_RingClear(UART_RING* ring) {
    ring->Write = ring->Read = ring->Count = 0;
}

BOOLEAN VelmUART_RingAlloc(UART_RING* ring, ULONG size) {
    auto* buffer =
        static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, size, VELM_UART_RING_TAG));
    if (!buffer)
        return FALSE;
    // The old storage goes only once the new one is in hand.
    VelmUART_RingFree(ring);
    ring->Buffer = buffer;
    ring->Size = size;
    VelmUART_RingClear(ring);
    return TRUE;
}

void VelmUART_RingFree(UART_RING* ring) {
    if (ring->Buffer)
        ExFreePoolWithTag(ring->Buffer, VELM_UART_RING_TAG);
    ring->Buffer = NULL;
    ring->Size = 0;
    VelmUART_RingClear(ring);
}

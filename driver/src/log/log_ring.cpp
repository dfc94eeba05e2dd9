/*
 * Keeps pending text in a circular buffer described by the next write position and the count of
 * bytes not yet taken; the read position is derived from the two. Nothing here locks, so callers
 * must serialise access, as the record path does with the record lock.
 */
#include "log_ring.h"

#include <string.h>

namespace {

// Needs length <= Size. With Size 8192, Write 8000 and 500 bytes, 192 go to the end, 308 to the
// start, and Write becomes 308.
void copy_in(LOG_RING* ring, const UCHAR* data, ULONG length) {
    ULONG first = ring->Size - ring->Write;
    if (first > length)
        first = length;
    memcpy(ring->Base + ring->Write, data, first);
    memcpy(ring->Base, data + first, length - first);
    ring->Write = (ring->Write + length) % ring->Size;
}

void copy_out(const LOG_RING* ring, ULONG from, UCHAR* out, ULONG length) {
    ULONG first = ring->Size - from;
    if (first > length)
        first = length;
    memcpy(out, ring->Base + from, first);
    memcpy(out + first, ring->Base, length - first);
}

} // namespace

void LogRing_Reset(LOG_RING* ring, UCHAR* base, ULONG size) {
    ring->Base = base;
    ring->Size = base ? size : 0;
    ring->Write = 0;
    ring->Count = 0;
    ring->Cut = FALSE;
}

BOOLEAN LogRing_Append(LOG_RING* ring, const void* data, ULONG length) {
    if (!ring->Base || length == 0)
        return FALSE;
    const UCHAR* bytes = static_cast<const UCHAR*>(data);
    BOOLEAN dropped = length > ring->Size;
    if (dropped) { // only the newest bytes can stay
        bytes += length - ring->Size;
        length = ring->Size;
    }
    copy_in(ring, bytes, length);
    // Summed in 64 bits so that it cannot wrap.
    ULONG64 pending = (ULONG64)ring->Count + length;
    dropped = dropped || pending > ring->Size;
    ring->Count = dropped ? ring->Size : (ULONG)pending;
    if (dropped)
        ring->Cut = TRUE;
    return dropped;
}

ULONG LogRing_Take(LOG_RING* ring, UCHAR* out, ULONG capacity) {
    ULONG taken = 0;
    // The line break uses two bytes of capacity; with less room, Cut stays set for a later call.
    if (ring->Cut && capacity >= 2) {
        out[0] = '\r';
        out[1] = '\n';
        taken = 2;
        ring->Cut = FALSE;
    }
    ULONG length = ring->Count < capacity - taken ? ring->Count : capacity - taken;
    // Also keeps the modulo from dividing by zero when there is no ring, since Count is then 0.
    if (length) {
        // Size is added first so the subtraction cannot go below zero: Write 308 and Count 500
        // give 308 + 8192 - 500 = 8000.
        ULONG read = (ring->Write + ring->Size - ring->Count) % ring->Size;
        copy_out(ring, read, out + taken, length);
        ring->Count -= length;
    }
    return taken + length;
}

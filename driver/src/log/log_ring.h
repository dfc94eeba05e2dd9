// The kernel log's memory ring: bytes in the order they were appended, the oldest dropped when
// it overflows, with a mark that text was cut so that the file can show the gap.
#pragma once

#include "velm_basetypes.h"

struct LOG_RING {
    UCHAR* Base;
    ULONG Size;
    ULONG Write; // next byte to write
    ULONG Count; // bytes not yet taken
    BOOLEAN Cut; // older text was dropped since the last take
};

void LogRing_Reset(LOG_RING* ring, UCHAR* base, ULONG size);
// Appends the bytes; returns TRUE when older pending text had to be dropped.
BOOLEAN LogRing_Append(LOG_RING* ring, const void* data, ULONG length);
// Takes up to `capacity` pending bytes, oldest first, preceded by "\r\n" after a cut.
ULONG LogRing_Take(LOG_RING* ring, UCHAR* out, ULONG capacity);

// The owner table: one owner key per access-mask bit of the board.
#pragma once

#include "device_context.h"

ULONG Velm_MaskOfKey(const VELM_DEVICE_CONTEXT* ctx, ULONG key);
BOOLEAN Velm_KeyOwnsFlag(const VELM_DEVICE_CONTEXT* ctx, ULONG key, ULONG flag);
ULONG Velm_OwnerOfFlag(const VELM_DEVICE_CONTEXT* ctx, ULONG flag);
// The flag that gives a channel's DMA.
inline ULONG Velm_DmaFlag(unsigned channel) {
    return channel ? VELM_ACCESS_DMA1 : VELM_ACCESS_DMA0;
}
// Walks the bits from 0 to 31: takes the set ones, gives back the clear ones the key owns; the
// first failure ends the walk and sets the channel's MainError.
NTSTATUS Velm_SetAccessMask(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG key, ULONG mask);
// Clears every flag the key owns.
void Velm_ReleaseKeyFlags(PVELM_DEVICE_CONTEXT ctx, ULONG key);

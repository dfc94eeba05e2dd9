/*
 * Keeps ctx->Owner, which holds one key per access bit, with 0 for a free bit. Velm_SetAccessMask
 * takes and returns bits, Velm_ReleaseKeyFlags drops whatever a key holds, and the other functions
 * only look. No lock is taken here, so callers must keep changes from overlapping.
 */
#include "access_mask.h"

#include "log/log.h"

namespace {

// Index of the lowest set bit, so 0x8 gives 3. The flag must not be 0, for which the builtin is
// undefined.
unsigned bit_of(ULONG flag) {
    return (unsigned)__builtin_ctz(flag);
}

BOOLEAN flag_supported(const VELM_DEVICE_CONTEXT* ctx, ULONG flag) {
    if ((flag & VELM_ACCESS_SUPPORTED) == 0)
        return FALSE;
    return flag != VELM_ACCESS_DMA1 || ctx->SecondWindow;
}

} // namespace

// For key 0 this yields the free bits, not a caller's rights.
ULONG Velm_MaskOfKey(const VELM_DEVICE_CONTEXT* ctx, ULONG key) {
    ULONG mask = 0;
    for (unsigned b = 0; b < VELM_ACCESS_BITS; ++b)
        if (ctx->Owner[b] == key)
            mask |= 1u << b;
    return mask;
}

BOOLEAN Velm_KeyOwnsFlag(const VELM_DEVICE_CONTEXT* ctx, ULONG key, ULONG flag) {
    return key != 0 && ctx->Owner[bit_of(flag)] == key;
}

ULONG Velm_OwnerOfFlag(const VELM_DEVICE_CONTEXT* ctx, ULONG flag) {
    return ctx->Owner[bit_of(flag)];
}

// Steps taken before a failure stay. If the key owns bit 0, asks for 0x6 and another key owns bit
// 2, bit 0 is given back and a supported, free bit 1 is taken before the call returns
// STATUS_ACCESS_DENIED.
NTSTATUS Velm_SetAccessMask(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG key, ULONG mask) {
    ctx->MainError[channel] = 0;
    for (unsigned b = 0; b < VELM_ACCESS_BITS; ++b) {
        ULONG flag = 1u << b;
        if ((mask & flag) == 0) {
            if (ctx->Owner[b] == key)
                ctx->Owner[b] = 0;
            continue;
        }
        if (!flag_supported(ctx, flag)) {
            ctx->MainError[channel] = VELM_ERROR_FLAG_NOT_SUPPORTED;
            return STATUS_NOT_SUPPORTED;
        }
        if (ctx->Owner[b] != 0 && ctx->Owner[b] != key) {
            ctx->MainError[channel] = VELM_ERROR_FLAG_OWNED;
            return STATUS_ACCESS_DENIED;
        }
        ctx->Owner[b] = key;
    }
    return STATUS_SUCCESS;
}

void Velm_ReleaseKeyFlags(PVELM_DEVICE_CONTEXT ctx, ULONG key) {
    // Key 0 would match the free bits and log each of them as cleared.
    if (key == 0)
        return;
    for (unsigned b = 0; b < VELM_ACCESS_BITS; ++b) {
        if (ctx->Owner[b] != key)
            continue;
        ctx->Owner[b] = 0;
        TalKM_LogOutput(LOG_INF, "Flag 0x%08X cleared\r\n", 1u << b);
    }
}

/*
 * Bytes move between the pending requests' buffers and the rings while the interrupt routine is
 * kept out. RxCount and TxQueued record how far each request has come, so a repeated call
 * continues where the last one stopped. Callers must have a pending request in place before
 * popping into it or pushing from it.
 */
#include "uart_sync.h"

#include "log/log.h"
#include "registers.h"
#include "uart_ring.h"

void VelmUART_EnableTxInterrupt(PVELM_DEVICE_CONTEXT ctx, unsigned channel, BOOLEAN on) {
    Velm_WriteRegField(ctx, channel, REG_IRQ_MASK, VELM_IRQ_UART_TX, VELM_IRQ_UART_TX, on ? 1 : 0);
}

ULONG VelmUART_RxCount(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    UartIrqLock lock(ctx);
    return VelmUART_State(ctx, channel)->Rx.Count;
}

void VelmUART_RxClear(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    UartIrqLock lock(ctx);
    VelmUART_RingClear(&VelmUART_State(ctx, channel)->Rx);
}

ULONG VelmUART_RxPopAll(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    UartIrqLock lock(ctx);
    // RxCount sets both the target and the room left: with RxLen 10 and RxCount 4, at most 6 bytes
    // land at offset 4.
    ULONG popped = VelmUART_RingPopSome(&u->Rx, u->RxDst + u->RxCount, u->RxLen - u->RxCount);
    u->RxCount += popped;
    return popped;
}

ULONG VelmUART_TxPushAll(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    UartIrqLock lock(ctx);
    ULONG pushed = VelmUART_RingPushSome(&u->Tx, u->TxSrc + u->TxQueued, u->TxLen - u->TxQueued);
    u->TxQueued += pushed;
    // Tests the whole ring, not just this push, so bytes still waiting from an earlier call start
    // the interrupt too.
    if (u->Tx.Count) {
        VelmUART_EnableTxInterrupt(ctx, channel, TRUE);
        TalKM_LogOutput(LOG_URT, "Tx interrupts started\r\n");
    }
    return pushed;
}

void VelmUART_TxClear(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    UartIrqLock lock(ctx);
    VelmUART_EnableTxInterrupt(ctx, channel, FALSE);
    VelmUART_RingClear(&VelmUART_State(ctx, channel)->Tx);
}

void VelmUART_TxProgress(PVELM_DEVICE_CONTEXT ctx, unsigned channel, PULONG inRing, PULONG sent) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    UartIrqLock lock(ctx);
    *inRing = u->Tx.Count;
    *sent = u->TxSent;
}

BOOLEAN VelmUART_RingResize(PVELM_DEVICE_CONTEXT ctx, UART_RING* ring, ULONG size) {
    auto* fresh =
        static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, size, VELM_UART_RING_TAG));
    if (!fresh)
        return FALSE;
    PUCHAR old;
    {
        // The interrupt lock raises the IRQL above the level at which pool calls are allowed, so
        // the allocation comes before it and the free after it.
        UartIrqLock lock(ctx);
        old = ring->Buffer;
        ring->Buffer = fresh;
        ring->Size = size;
        VelmUART_RingClear(ring);
    }
    if (old)
        ExFreePoolWithTag(old, VELM_UART_RING_TAG);
    return TRUE;
}

// The interrupt service routine reads each channel's status, lets the UART and DMA parts claim
// their bits, handles lock changes itself and hands follow-up work to the DPC through the flag
// word.
#include "device.h"

#include "dma/dma.h"
#include "log/log.h"
#include "registers.h"
#include "sdi/sdi.h"
#include "uart/uart.h"

namespace {

constexpr ULONG kLockSettleMicroseconds = 3000;

struct ClearFlags {
    PVELM_DEVICE_CONTEXT ctx;
    LONG mask;
};

BOOLEAN NTAPI clear_flags(WDFINTERRUPT, WDFCONTEXT context) {
    auto* c = static_cast<ClearFlags*>(context);
    InterlockedAnd(&c->ctx->DpcFlags, ~c->mask);
    return TRUE;
}

// A lock change of the channel: empties the UART receive ring, lets the receiver settle and
// records whether the input came or went.
void handle_lock_change(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    VelmUART_ResetRxRing(ctx, channel);
    KeStallExecutionProcessor(kLockSettleMicroseconds);
    ULONG64 status = Velm_ReadReg(ctx, channel, REG_IRQ_STATUS);
    if (status & velm_bit(VELM_IRQ_SDI_LOCKED_RT)) {
        TalKM_LogOutput(LOG_SDI, "Camera was connected to Channel %i\r\n", (int)channel);
        InterlockedOr(&ctx->DpcFlags, VELM_DPC_SDI_ON(channel));
    } else {
        TalKM_LogOutput(LOG_SDI, "Camera was disconnected from Channel %i\r\n", (int)channel);
        InterlockedOr(&ctx->DpcFlags, VELM_DPC_SDI_OFF(channel));
        Velm_SetCaptureEnable(ctx, channel, 0);
    }
}

// A card that is gone reads all ones.
constexpr ULONG64 kNoCard = ~0ull;

BOOLEAN service_channel(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG64 status) {
    ULONG64 mask = Velm_ReadReg(ctx, channel, REG_IRQ_MASK);
    ULONG64 ack = 0;
    BOOLEAN claimed = VelmUART_Isr(ctx, channel, mask, status, &ack);
    claimed = VelmDMA_Isr(ctx, channel, mask, status, &ack) || claimed;
    ULONG64 lockChange = velm_bit(VELM_IRQ_SDI_LOCKED_CHANGE);
    if (status & mask & lockChange) {
        ack |= lockChange;
        handle_lock_change(ctx, channel);
        claimed = TRUE;
    }
    Velm_WriteReg(ctx, channel, REG_IRQ_STATUS, ack);
    return claimed;
}

} // namespace

BOOLEAN VelmIsr(WDFINTERRUPT interrupt, ULONG) {
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(WdfInterruptGetDevice(interrupt));
    BOOLEAN claimed = FALSE;
    for (unsigned c = 0; c < Velm_ChannelCount(ctx); ++c) {
        ULONG64 status = Velm_ReadReg(ctx, c, REG_IRQ_STATUS);
        if (status == kNoCard)
            return FALSE;
        claimed = service_channel(ctx, c, status) || claimed;
    }
    Velm_WriteReg(ctx, 0, REG_IRQ_STATUS, velm_bit(VELM_IRQ_END_OF_SERVICE));
    if (ctx->DpcFlags != 0 || TalKM_LogActive())
        WdfInterruptQueueDpcForIsr(interrupt);
    return claimed;
}

void VelmDpc(WDFINTERRUPT interrupt, WDFOBJECT) {
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(WdfInterruptGetDevice(interrupt));
    for (unsigned c = 0; c < Velm_ChannelCount(ctx); ++c) {
        LONG flags = ReadAcquire(&ctx->DpcFlags);
        if (flags & VELM_DPC_UART_TX(c))
            VelmUART_TxDpc(ctx, c);
        if (flags & VELM_DPC_UART_RX(c))
            VelmUART_RxDpc(ctx, c);
        if (flags & (VELM_DPC_DMA_0(c) | VELM_DPC_DMA_1(c)))
            VelmDMA_DoDPC(ctx, c, flags);
        if (flags & (VELM_DPC_SDI_OFF(c) | VELM_DPC_SDI_ON(c)))
            VelmSDI_DoDPC(ctx, c);
    }
    TalKM_LogFlushFile();
}

void Velm_ClearDPCFlag(PVELM_DEVICE_CONTEXT ctx, LONG mask) {
    ClearFlags c{ctx, mask};
    WdfInterruptSynchronize(ctx->Interrupt, clear_flags, &c);
}

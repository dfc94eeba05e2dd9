// The UART's share of the interrupt routine: up to 16 received bytes into the receive ring, one
// byte from the transmit ring to the card, and the DPC flags for what follows.
#include "device_context.h"
#include "log/log.h"
#include "registers.h"
#include "uart.h"
#include "uart_ring.h"
#include "uart_sync.h"

namespace {

// Moves bytes between the card's data register and the channel's two rings at interrupt level,
// leaving the requests to the DPCs. VelmUART_Isr serves receive before transmit in the same call
// and adds each handled bit to the caller's ack. Stored bytes raise the RX DPC flag; a drained
// transmit ring turns its interrupt off and raises the TX flag.
constexpr unsigned kRxBytesPerInterrupt = 16;
constexpr ULONG kTxStallMicroseconds = 120;
constexpr ULONG64 kRxBit = velm_bit(VELM_IRQ_UART_RX);
constexpr ULONG64 kTxBit = velm_bit(VELM_IRQ_UART_TX);

char printable(UCHAR byte) {
    return byte >= 0x20 && byte < 0x7F ? (char)byte : '.';
}

// The status is read again after each byte, so the loop ends when the card shows no more or after
// 16 bytes: with 20 waiting, 4 are left for a later interrupt. Without channel state the bytes are
// still read but dropped.
void receive(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG64 mask, ULONG64 status) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    if (!ctx->UartPresent)
        TalKM_LogOutput(LOG_ERR, "Accident!!! RX Interrupt on non-UART card!!!\r\n");
    for (unsigned n = 0; n < kRxBytesPerInterrupt && (mask & status & kRxBit); ++n) {
        UCHAR byte = (UCHAR)Velm_ReadRegField(ctx, channel, REG_UART_DATA, VELM_UART_DATA_FIRST,
                                              VELM_UART_DATA_LAST);
        TalKM_LogOutput(LOG_URT, "UART_RX: data=%02X, '%c'\r\n", byte, printable(byte));
        if (u) {
            VelmUART_RingPush(&u->Rx, byte);
            // The interval timer's callback measures the silence since the last byte from this
            // time stamp.
            u->LastByteTime = KeQueryPerformanceCounter(NULL).QuadPart;
            InterlockedOr(&ctx->DpcFlags, VELM_DPC_UART_RX(channel));
        }
        status = Velm_ReadReg(ctx, channel, REG_IRQ_STATUS);
    }
}

void transmit(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    if (!u || !u->TxReq) {
        TalKM_LogOutput(LOG_URT, "UART_TX: TxReq == NULL or ext->uart[chnl].TxLeft>0\r\n");
        VelmUART_EnableTxInterrupt(ctx, channel, FALSE);
        return;
    }
    UCHAR byte;
    if (VelmUART_RingPop(&u->Tx, &byte)) {
        Velm_WriteRegField(ctx, channel, REG_UART_DATA, VELM_UART_DATA_FIRST, VELM_UART_DATA_LAST,
                           byte);
        u->TxSent++;
        TalKM_LogOutput(LOG_URT, "UART_TX: data=%02X, '%c' TxLeft=%i\r\n", byte, printable(byte),
                        (int)(u->TxLen - u->TxSent));
    }
    KeStallExecutionProcessor(kTxStallMicroseconds);
    // Popping the last byte brings Count to 0 in the same interrupt, so the DPC can refill or end
    // the write without waiting for another one.
    if (u->Tx.Count == 0) {
        VelmUART_EnableTxInterrupt(ctx, channel, FALSE);
        InterlockedOr(&ctx->DpcFlags, VELM_DPC_UART_TX(channel));
    }
}

} // namespace

BOOLEAN VelmUART_Isr(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG64 mask, ULONG64 status,
                     PULONG64 ack) {
    BOOLEAN handled = FALSE;
    if (mask & status & kRxBit) {
        receive(ctx, channel, mask, status);
        *ack |= kRxBit;
        handled = TRUE;
    }
    if (mask & status & kTxBit) {
        transmit(ctx, channel);
        *ack |= kTxBit;
        handled = TRUE;
    }
    return handled;
}

// The caller has to keep receive, which fills the same ring, from running meanwhile.
void VelmUART_ResetRxRing(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    if (VELM_UART_STATE* u = VelmUART_State(ctx, channel))
        VelmUART_RingClear(&u->Rx);
}

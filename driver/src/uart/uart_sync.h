// Ring operations from outside the interrupt routine: each runs under the interrupt lock, since
// the interrupt routine fills the receive ring and drains the transmit ring.
#pragma once

#include "uart_state.h"

class UartIrqLock {
public:
    explicit UartIrqLock(PVELM_DEVICE_CONTEXT ctx) : interrupt_(ctx->Interrupt) {
        WdfInterruptAcquireLock(interrupt_);
    }
    ~UartIrqLock() { WdfInterruptReleaseLock(interrupt_); }
    UartIrqLock(const UartIrqLock&) = delete;
    UartIrqLock& operator=(const UartIrqLock&) = delete;

private:
    WDFINTERRUPT interrupt_;
};

// Read-modify-write of REG_IRQ_MASK bit 14; under the interrupt lock or in the interrupt routine.
void VelmUART_EnableTxInterrupt(PVELM_DEVICE_CONTEXT ctx, unsigned channel, BOOLEAN on);

ULONG VelmUART_RxCount(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
void VelmUART_RxClear(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
// Pops into the pending read until it is full or the ring is empty; returns the bytes moved.
ULONG VelmUART_RxPopAll(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
// Moves the pending write's next bytes into the transmit ring as far as they fit, and starts the
// transmit interrupt when the ring holds bytes. Returns the bytes moved.
ULONG VelmUART_TxPushAll(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
// Stops the transmit interrupt and drops the unsent bytes.
void VelmUART_TxClear(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
// Bytes in the transmit ring and bytes written to the card, read together.
void VelmUART_TxProgress(PVELM_DEVICE_CONTEXT ctx, unsigned channel, PULONG inRing, PULONG sent);
// Replaces the ring's storage with an empty one of `size` bytes; FALSE when the pool has none.
BOOLEAN VelmUART_RingResize(PVELM_DEVICE_CONTEXT ctx, UART_RING* ring, ULONG size);

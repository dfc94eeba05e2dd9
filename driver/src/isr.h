// The card's interrupt: the service routine, the DPC and the DPC flag word.
#pragma once

#include "device_context.h"

// DPC flag bits of channel c.
constexpr LONG VELM_DPC_UART_RX(unsigned c) {
    return 0x1 << c;
}
constexpr LONG VELM_DPC_UART_TX(unsigned c) {
    return 0x10 << c;
}
constexpr LONG VELM_DPC_DMA_0(unsigned c) {
    return 0x100 << c;
}
constexpr LONG VELM_DPC_DMA_1(unsigned c) {
    return 0x1000 << c;
}
constexpr LONG VELM_DPC_SDI_OFF(unsigned c) {
    return 0x10000 << c;
}
constexpr LONG VELM_DPC_SDI_ON(unsigned c) {
    return 0x100000 << c;
}

EVT_WDF_INTERRUPT_ISR VelmIsr;
EVT_WDF_INTERRUPT_DPC VelmDpc;
// Clears DPC flag bits, synchronised with the service routine.
void Velm_ClearDPCFlag(PVELM_DEVICE_CONTEXT ctx, LONG mask);

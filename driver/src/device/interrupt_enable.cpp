/*
 * Switches the interrupt sources of each channel on or off when the framework enables or disables
 * the interrupt. Both callbacks share one loop, which stops at the first channel that reports
 * failure.
 */
#include "device.h"

#include "log/log.h"
#include "registers.h"

namespace {

ULONG64 enables_of(const VELM_DEVICE_CONTEXT* ctx, unsigned channel) {
    ULONG64 mask = channel == 0 ? VELM_IRQ_ENABLE_CHANNEL0 : VELM_IRQ_ENABLE_CHANNEL1;
    // With a UART present, the receive bit joins the mask of either channel, not just channel 0.
    return ctx->UartPresent ? mask | VELM_IRQ_ENABLE_UART_RX : mask;
}

NTSTATUS enable_all(WDFDEVICE device, BOOLEAN enable) {
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(device);
    for (unsigned c = 0; c < Velm_ChannelCount(ctx); ++c) {
        if (!Card_EnableInterrupts(ctx, c, enable)) {
            TalKM_LogOutput(LOG_ERR,
                            enable ? "Card_EnableInterrupts(TRUE) failed for Channel %i\r\n"
                                   : "Card_EnableInterrupts(FALSE) failed for Channel %i\r\n",
                            (int)c);
            return STATUS_DEVICE_CONFIGURATION_ERROR;
        }
    }
    return STATUS_SUCCESS;
}

} // namespace

BOOLEAN Card_EnableInterrupts(PVELM_DEVICE_CONTEXT ctx, unsigned channel, BOOLEAN enable) {
    // Disabling passes a mask of 0 instead of removing single bits.
    Velm_SetIrqMask(ctx, channel, enable ? enables_of(ctx, channel) : 0);
    return TRUE;
}

NTSTATUS VelmEvtInterruptEnable(WDFINTERRUPT, WDFDEVICE device) {
    return enable_all(device, TRUE);
}

NTSTATUS VelmEvtInterruptDisable(WDFINTERRUPT, WDFDEVICE device) {
    return enable_all(device, FALSE);
}

// Baud rates through the divisor table of the card's UART clock.
#include "log/log.h"
#include "registers.h"
#include "uart_engine.h"
#include "uart_protocol.h"

namespace {

// Translates between baud rates and the divisor in the UART's register through one table searched
// both ways. VelmUART_SetBaudRate writes the register and keeps the divisor in the channel state;
// VelmUART_GetBaudRate reads the register and refreshes that copy. Both clear the channel's
// UartError first and set it again if the translation fails.
struct BaudDivisor {
    ULONG baud;
    ULONG divisor;
};

// Baud times divisor is about 7.8 million in each row, for example 115200 times 68 is 7,833,600; a
// new row should keep to that.
const BaudDivisor kTable[] = {
    {9600, 814}, {14400, 543}, {19200, 407}, {38400, 203}, {57600, 136}, {115200, 68},
};

ULONG divisor_of(ULONG baud) {
    for (const auto& row : kTable)
        if (row.baud == baud)
            return row.divisor;
    return 0;
}

ULONG baud_of(ULONG divisor) {
    for (const auto& row : kTable)
        if (row.divisor == divisor)
            return row.baud;
    return 0;
}

} // namespace

void VelmUART_SetDivisorReg(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG divisor) {
    Velm_WriteRegField(ctx, channel, REG_UART_DIVISOR, VELM_UART_DIVISOR_FIRST,
                       VELM_UART_DIVISOR_LAST, divisor);
}

NTSTATUS VelmUART_SetBaudRate(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG baud,
                              ULONG divisor) {
    ctx->UartError[channel] = 0;
    if (!ctx->UartPresent)
        return STATUS_NOT_SUPPORTED;
    ULONG chosen = divisor_of(baud);
    if (!chosen) {
        TalKM_LogOutput(LOG_ERR, "Invlid UART Baudrate Value: channel=%i, val=%08x\r\n",
                        (int)channel, baud);
        // The caller's divisor counts only when the baud rate has no row, and is written as given.
        // set_baud passes 0, so from there an unlisted rate ends in STATUS_INVALID_PARAMETER.
        chosen = divisor;
    }
    if (!chosen) {
        ctx->UartError[channel] = VELM_UART_ERROR_BAUD;
        return STATUS_INVALID_PARAMETER;
    }
    TalKM_LogOutput(LOG_URT, "UART BR Devisor for channel %i is 0x%08X\r\n", (int)channel, chosen);
    VelmUART_SetDivisorReg(ctx, channel, chosen);
    VelmUART_State(ctx, channel)->Divisor = chosen;
    return STATUS_SUCCESS;
}

NTSTATUS VelmUART_GetBaudRate(PVELM_DEVICE_CONTEXT ctx, unsigned channel, PULONG baud,
                              PULONG divisor) {
    ctx->UartError[channel] = 0;
    if (!ctx->UartPresent)
        return STATUS_NOT_SUPPORTED;
    ULONG current = (ULONG)Velm_ReadRegField(ctx, channel, REG_UART_DIVISOR,
                                             VELM_UART_DIVISOR_FIRST, VELM_UART_DIVISOR_LAST);
    VelmUART_State(ctx, channel)->Divisor = current;
    *divisor = current;
    *baud = baud_of(current);
    // A divisor without a table row, say 100, fails here, though *divisor already holds it.
    if (!*baud) {
        TalKM_LogOutput(LOG_ERR, "Invlid UART Baudrate Devisor: channel=%i, dev=%08x\r\n",
                        (int)channel, current);
        ctx->UartError[channel] = VELM_UART_ERROR_DIVISOR;
        return STATUS_INTERNAL_ERROR;
    }
    TalKM_LogOutput(LOG_URT, "UART Baudrate for channel %i is %i bps\r\n", (int)channel,
                    (int)*baud);
    return STATUS_SUCCESS;
}

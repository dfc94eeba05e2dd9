// The standard serial requests of COM-port handles, served from the main queue on top of the
// UART engine; what the card cannot do is refused with STATUS_NOT_SUPPORTED.
#include "serial_port.h"
#include "uart.h"

#include "log/log.h"
#include "request_completion.h"
#include "uart_engine.h"
#include "uart_protocol.h"
#include "uart_ring.h"
#include "uart_sync.h"

#include <ntddser.h>

namespace {

// Answers the standard serial requests a COM-port handle sends. VelmSerial_DeviceControl looks the
// code up in kRequests; serve() checks that the UART is there, fetches the buffers with the sizes
// in the table row, and calls the row's handler with a SerialCall. A handler reads or changes the
// channel's VELM_UART_STATE, asks the UART engine, or returns a fixed reply, and reports the bytes
// it wrote. Completion happens in one place, at the end of VelmSerial_DeviceControl, unless the
// handler left the request pending as a wait.
struct SerialCall {
    PVELM_DEVICE_CONTEXT ctx;
    WDFREQUEST request;
    unsigned channel;
    VELM_UART_STATE* u;
    PVOID in;
    PVOID out;
};

template <class T> T& input(const SerialCall& c) {
    return *static_cast<T*>(c.in);
}
// Writes the reply and returns its size, which becomes the request's information. T decides how
// many bytes are written, so a row's `out` must be at least sizeof(T).
template <class T> ULONG_PTR answer(const SerialCall& c, const T& value) {
    *static_cast<T*>(c.out) = value;
    return sizeof(T);
}

const ULONG kFakeBaudRates[] = {110, 300, 1200, 2400, 128000, 256000};

NTSTATUS not_supported(SerialCall&, ULONG_PTR*) {
    return STATUS_NOT_SUPPORTED;
}

// Takes the request and drops its data: after a SET_LINE_CONTROL, for example, get_line_control
// still reports 8 data bits, no parity and one stop bit.
NTSTATUS accepted(SerialCall&, ULONG_PTR*) {
    return STATUS_SUCCESS;
}

// 115200 is in the divisor table, so it is programmed and clears FakeBaud. 300 is not, so the
// engine refuses it, the loop finds it in kFakeBaudRates, and it is stored for get_baud to return.
// 7777 is in neither list: the engine's failure goes back and FakeBaud stays as it was.
NTSTATUS set_baud(SerialCall& c, ULONG_PTR*) {
    ULONG rate = input<SERIAL_BAUD_RATE>(c).BaudRate;
    NTSTATUS status = VelmUART_SetBaudRate(c.ctx, c.channel, rate, 0);
    if (NT_SUCCESS(status)) {
        c.u->FakeBaud = 0;
        return status;
    }
    for (ULONG fake : kFakeBaudRates) {
        if (fake != rate)
            continue;
        TalKM_LogOutput(LOG_URT, "Fake BoudRate: %i\r\n", (int)rate);
        c.u->FakeBaud = rate;
        return STATUS_SUCCESS;
    }
    return status;
}

// A remembered fake rate wins over the register, so a caller reads back what it set. Without one,
// the rate comes from the divisor in the hardware, and the request fails if that divisor has no
// table row.
NTSTATUS get_baud(SerialCall& c, ULONG_PTR* information) {
    ULONG baud = c.u->FakeBaud, divisor = 0;
    if (baud) {
        TalKM_LogOutput(LOG_URT, "Returning fake baudrate: %i\r\n", (int)baud);
    } else {
        NTSTATUS status = VelmUART_GetBaudRate(c.ctx, c.channel, &baud, &divisor);
        if (!NT_SUCCESS(status))
            return status;
    }
    *information = answer(c, SERIAL_BAUD_RATE{baud});
    return STATUS_SUCCESS;
}

// Cuts a larger request to the limit instead of refusing it, so the caller gets success with a
// smaller ring than it asked for.
ULONG clamped(ULONG size) {
    return size < VELM_UART_RING_MAX ? size : VELM_UART_RING_MAX;
}

// Rings only grow, and growing empties them; the transmit ring keeps its size while a write is
// pending, since it holds that write's unsent bytes.
NTSTATUS set_queue_size(SerialCall& c, ULONG_PTR*) {
    SERIAL_QUEUE_SIZE sizes = input<SERIAL_QUEUE_SIZE>(c);
    ULONG in = clamped(sizes.InSize), out = clamped(sizes.OutSize);
    if (in > c.u->Rx.Size && !VelmUART_RingResize(c.ctx, &c.u->Rx, in)) {
        TalKM_LogOutput(LOG_ERR,
                        "IOCTL_SERIAL_SET_QUEUE_SIZE: ERROR!!! cannot set Rx stack size\r\n");
        c.ctx->UartError[c.channel] = VELM_UART_ERROR_RX_RING;
        return STATUS_INTERNAL_ERROR;
    }
    // The TxReq test comes before the resize, so a pending write skips it and the request still
    // succeeds.
    if (out > c.u->Tx.Size && !c.u->TxReq && !VelmUART_RingResize(c.ctx, &c.u->Tx, out)) {
        TalKM_LogOutput(LOG_ERR,
                        "IOCTL_SERIAL_SET_QUEUE_SIZE: ERROR!!! cannot set Tx stack size\r\n");
        c.ctx->UartError[c.channel] = VELM_UART_ERROR_TX_RING;
        return STATUS_INTERNAL_ERROR;
    }
    return STATUS_SUCCESS;
}

NTSTATUS set_timeouts(SerialCall& c, ULONG_PTR*) {
    const SERIAL_TIMEOUTS& t = input<SERIAL_TIMEOUTS>(c);
    // Only all three read values at MAXULONG together are refused; any two of them pass.
    if (t.ReadIntervalTimeout == MAXULONG && t.ReadTotalTimeoutMultiplier == MAXULONG &&
        t.ReadTotalTimeoutConstant == MAXULONG)
        return STATUS_INVALID_PARAMETER;
    // The values are placed by position, so their order must match the declaration of
    // VELM_UART_TIMEOUTS; get_timeouts lays them out in the same order for SERIAL_TIMEOUTS.
    c.u->Timeouts = {t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier,
                     t.ReadTotalTimeoutConstant, t.WriteTotalTimeoutMultiplier,
                     t.WriteTotalTimeoutConstant};
    TalKM_LogOutput(LOG_URT, "TIMEOUTS: RIT=%i, RTTC=%i, RTTM=%i, WTTC=%i, WTTM=%i\r\n",
                    (int)t.ReadIntervalTimeout, (int)t.ReadTotalTimeoutConstant,
                    (int)t.ReadTotalTimeoutMultiplier, (int)t.WriteTotalTimeoutConstant,
                    (int)t.WriteTotalTimeoutMultiplier);
    return STATUS_SUCCESS;
}

NTSTATUS get_timeouts(SerialCall& c, ULONG_PTR* information) {
    const VELM_UART_TIMEOUTS& t = c.u->Timeouts;
    *information = answer(c, SERIAL_TIMEOUTS{t.RxI, t.RxM, t.RxC, t.TxM, t.TxC});
    return STATUS_SUCCESS;
}

// IOCTL_SERIAL_SET_DTR, _CLR_DTR, _SET_RTS, _CLR_RTS.
template <BOOLEAN VELM_UART_STATE::*Line, BOOLEAN On> NTSTATUS set_line(SerialCall& c, ULONG_PTR*) {
    c.u->*Line = On;
    return STATUS_SUCCESS;
}

NTSTATUS get_dtrrts(SerialCall& c, ULONG_PTR* information) {
    ULONG state = (c.u->Dtr ? SERIAL_DTR_STATE : 0) | (c.u->Rts ? SERIAL_RTS_STATE : 0);
    *information = answer(c, state);
    return STATUS_SUCCESS;
}

NTSTATUS reset_device(SerialCall& c, ULONG_PTR*) {
    VelmUART_RxClear(c.ctx, c.channel);
    return STATUS_SUCCESS;
}

NTSTATUS get_wait_mask(SerialCall& c, ULONG_PTR* information) {
    *information = answer(c, c.u->WaitMask);
    return STATUS_SUCCESS;
}

NTSTATUS set_wait_mask(SerialCall& c, ULONG_PTR*) {
    return VelmSerial_SetWaitMask(c.ctx, c.channel, input<ULONG>(c));
}

NTSTATUS wait_on_mask(SerialCall& c, ULONG_PTR* information) {
    ULONG events = 0;
    NTSTATUS status = VelmSerial_WaitOnMask(c.ctx, c.channel, c.request, &events);
    // Compared with STATUS_SUCCESS itself because STATUS_PENDING also passes NT_SUCCESS. A pending
    // request belongs to the wait code and may already be completed, so its buffer must not be
    // written here.
    if (status == STATUS_SUCCESS)
        *information = answer(c, events);
    return status;
}

// Aborting a direction ends its pending request through the queue's purge, which cancels it,
// and takes requests again at once.
void abort_queue(WDFQUEUE queue) {
    // A purged queue refuses new requests until it is started again. With no callback given, the
    // purge returns without waiting for the cancelled requests to finish.
    WdfIoQueuePurge(queue, NULL, NULL);
    WdfIoQueueStart(queue);
}

NTSTATUS purge(SerialCall& c, ULONG_PTR*) {
    ULONG flags = input<ULONG>(c);
    // The four purge flags fill the low four bits, so 0xF asks for all of them, while 0 and 0x10
    // are refused.
    if (flags == 0 || flags > 0xF)
        return STATUS_INVALID_PARAMETER;
    // Aborts run before clears, so with 0x5 (TXABORT and TXCLEAR) the queue is purged before the
    // ring is cleared. The queues are held per device, while the clears work on one channel.
    if (flags & SERIAL_PURGE_TXABORT)
        abort_queue(c.ctx->UartTxQueue);
    if (flags & SERIAL_PURGE_RXABORT)
        abort_queue(c.ctx->UartRxQueue);
    if (flags & SERIAL_PURGE_TXCLEAR) {
        VelmUART_TxClear(c.ctx, c.channel);
        VelmUART_TxContinue(c.ctx, c.channel);
    }
    if (flags & SERIAL_PURGE_RXCLEAR)
        VelmUART_RxClear(c.ctx, c.channel);
    return STATUS_SUCCESS;
}

NTSTATUS get_line_control(SerialCall& c, ULONG_PTR* information) {
    *information = answer(c, SERIAL_LINE_CONTROL{STOP_BIT_1, NO_PARITY, 8});
    return STATUS_SUCCESS;
}

NTSTATUS get_chars(SerialCall& c, ULONG_PTR* information) {
    *information = answer(c, SERIAL_CHARS{});
    return STATUS_SUCCESS;
}

NTSTATUS get_handflow(SerialCall& c, ULONG_PTR* information) {
    *information = answer(c, SERIAL_HANDFLOW{});
    return STATUS_SUCCESS;
}

// A fixed answer: CTS, DSR and DCD are reported on, so callers that wait for these lines go ahead.
// The cast makes T a ULONG, the 4 bytes of the table row.
NTSTATUS get_modem_status(SerialCall& c, ULONG_PTR* information) {
    *information = answer(c, (ULONG)(SERIAL_MSR_CTS | SERIAL_MSR_DSR | SERIAL_MSR_DCD));
    return STATUS_SUCCESS;
}

NTSTATUS get_comm_status(SerialCall& c, ULONG_PTR* information) {
    SERIAL_STATUS status{};
    status.AmountInInQueue = VelmUART_RxCount(c.ctx, c.channel);
    *information = answer(c, status);
    return STATUS_SUCCESS;
}

NTSTATUS get_properties(SerialCall& c, ULONG_PTR* information) {
    SERIAL_COMMPROP p{};
    p.PacketLength = sizeof(SERIAL_COMMPROP);
    p.PacketVersion = 2;
    p.ServiceMask = SERIAL_SP_SERIALCOMM;
    p.MaxRxQueue = 1024;
    p.MaxBaud = SERIAL_BAUD_115200;
    p.ProvSubType = SERIAL_SP_RS232;
    p.ProvCapabilities =
        SERIAL_PCF_DTRDSR | SERIAL_PCF_RTSCTS | SERIAL_PCF_TOTALTIMEOUTS | SERIAL_PCF_INTTIMEOUTS;
    p.SettableParams = SERIAL_SP_BAUD;
    // These six rates are the ones with a row in the divisor table; the fake rates are accepted
    // but not announced. A rate added to that table belongs here too.
    p.SettableBaud = SERIAL_BAUD_9600 | SERIAL_BAUD_14400 | SERIAL_BAUD_19200 | SERIAL_BAUD_38400 |
                     SERIAL_BAUD_57600 | SERIAL_BAUD_115200;
    p.SettableData = SERIAL_DATABITS_8;
    p.SettableStopParity = SERIAL_STOPBITS_10 | SERIAL_PARITY_NONE;
    *information = answer(c, p);
    return STATUS_SUCCESS;
}

NTSTATUS get_modem_control(SerialCall& c, ULONG_PTR* information) {
    *information = answer(c, c.u->ModemControl);
    return STATUS_SUCCESS;
}

using Handler = NTSTATUS (*)(SerialCall&, ULONG_PTR*);

struct SerialRequest {
    ULONG code;
    PCSTR name;
    ULONG in; // bytes taken
    ULONG out;
    Handler handler;
};

// #code turns the argument into text before it is expanded, so the name is the IOCTL's own and not
// its number.
#define SERIAL_ROW(code, in, out, handler)                                                         \
    { code, #code, in, out, handler }

// The set_line rows are wrapped in parentheses because the comma between the template arguments
// would otherwise split them into two macro arguments. A code needs a row even to be answered with
// STATUS_NOT_SUPPORTED; one without a row gets STATUS_INVALID_DEVICE_REQUEST.
const SerialRequest kRequests[] = {
    SERIAL_ROW(IOCTL_SERIAL_SET_BAUD_RATE, 4, 0, set_baud),
    SERIAL_ROW(IOCTL_SERIAL_SET_QUEUE_SIZE, 8, 0, set_queue_size),
    SERIAL_ROW(IOCTL_SERIAL_SET_LINE_CONTROL, 3, 0, accepted),
    SERIAL_ROW(IOCTL_SERIAL_SET_BREAK_ON, 0, 0, not_supported),
    SERIAL_ROW(IOCTL_SERIAL_SET_BREAK_OFF, 0, 0, not_supported),
    SERIAL_ROW(IOCTL_SERIAL_IMMEDIATE_CHAR, 1, 0, not_supported),
    SERIAL_ROW(IOCTL_SERIAL_SET_TIMEOUTS, 20, 0, set_timeouts),
    SERIAL_ROW(IOCTL_SERIAL_GET_TIMEOUTS, 0, 20, get_timeouts),
    SERIAL_ROW(IOCTL_SERIAL_SET_DTR, 0, 0, (set_line<&VELM_UART_STATE::Dtr, TRUE>)),
    SERIAL_ROW(IOCTL_SERIAL_CLR_DTR, 0, 0, (set_line<&VELM_UART_STATE::Dtr, FALSE>)),
    SERIAL_ROW(IOCTL_SERIAL_RESET_DEVICE, 0, 0, reset_device),
    SERIAL_ROW(IOCTL_SERIAL_SET_RTS, 0, 0, (set_line<&VELM_UART_STATE::Rts, TRUE>)),
    SERIAL_ROW(IOCTL_SERIAL_CLR_RTS, 0, 0, (set_line<&VELM_UART_STATE::Rts, FALSE>)),
    SERIAL_ROW(IOCTL_SERIAL_SET_XOFF, 0, 0, not_supported),
    SERIAL_ROW(IOCTL_SERIAL_SET_XON, 0, 0, not_supported),
    SERIAL_ROW(IOCTL_SERIAL_GET_WAIT_MASK, 0, 4, get_wait_mask),
    SERIAL_ROW(IOCTL_SERIAL_SET_WAIT_MASK, 4, 0, set_wait_mask),
    SERIAL_ROW(IOCTL_SERIAL_WAIT_ON_MASK, 0, 4, wait_on_mask),
    SERIAL_ROW(IOCTL_SERIAL_PURGE, 4, 0, purge),
    SERIAL_ROW(IOCTL_SERIAL_GET_BAUD_RATE, 0, 4, get_baud),
    SERIAL_ROW(IOCTL_SERIAL_GET_LINE_CONTROL, 0, 3, get_line_control),
    SERIAL_ROW(IOCTL_SERIAL_GET_CHARS, 0, 6, get_chars),
    SERIAL_ROW(IOCTL_SERIAL_SET_CHARS, 6, 0, accepted),
    SERIAL_ROW(IOCTL_SERIAL_GET_HANDFLOW, 0, 16, get_handflow),
    SERIAL_ROW(IOCTL_SERIAL_SET_HANDFLOW, 16, 0, accepted),
    SERIAL_ROW(IOCTL_SERIAL_GET_MODEMSTATUS, 0, 4, get_modem_status),
    SERIAL_ROW(IOCTL_SERIAL_GET_COMMSTATUS, 0, 20, get_comm_status),
    SERIAL_ROW(IOCTL_SERIAL_XOFF_COUNTER, 12, 0, not_supported),
    SERIAL_ROW(IOCTL_SERIAL_GET_PROPERTIES, 0, 64, get_properties),
    SERIAL_ROW(IOCTL_SERIAL_GET_DTRRTS, 0, 4, get_dtrrts),
    SERIAL_ROW(IOCTL_SERIAL_LSRMST_INSERT, 1, 0, not_supported),
    SERIAL_ROW(IOCTL_SERIAL_CONFIG_SIZE, 0, 0, not_supported),
    SERIAL_ROW(IOCTL_SERIAL_GET_STATS, 0, 0, not_supported),
    SERIAL_ROW(IOCTL_SERIAL_CLEAR_STATS, 0, 0, not_supported),
    SERIAL_ROW(IOCTL_SERIAL_GET_MODEM_CONTROL, 0, 4, get_modem_control),
    SERIAL_ROW(IOCTL_SERIAL_SET_MODEM_CONTROL, 4, 0, accepted),
    SERIAL_ROW(IOCTL_SERIAL_SET_FIFO_CONTROL, 4, 0, not_supported),
};

#undef SERIAL_ROW

const SerialRequest* find(ULONG code) {
    for (const auto& r : kRequests)
        if (r.code == code)
            return &r;
    return NULL;
}

NTSTATUS serve(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, const SerialRequest& entry,
               PFILEOBJECT_CONTEXT file, ULONG_PTR* information) {
    if (!ctx->UartPresent) {
        TalKM_LogOutput(LOG_ERR, "UART interface not supported!!!\r\n");
        return STATUS_NOT_SUPPORTED;
    }
    if (!ctx->Uart)
        return STATUS_INVALID_DEVICE_STATE;
    TalKM_LogOutput(LOG_URT, "%s recieved\r\n", entry.name);
    SerialCall call{ctx,  request, file->UartChannel, VelmUART_State(ctx, file->UartChannel),
                    NULL, NULL};
    NTSTATUS status = GetIoCtlBuffers(request, entry.in, entry.out, &call.in, &call.out);
    if (!NT_SUCCESS(status))
        return status;
    return entry.handler(call, information);
}

} // namespace

NTSTATUS VelmSerial_DeviceControl(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, ULONG code) {
    VELM_LOG_SCOPE(LOG_URT);
    WDFFILEOBJECT fileObject = WdfRequestGetFileObject(request);
    PFILEOBJECT_CONTEXT file = fileObject ? VelmGetFileContext((WDFOBJECT)fileObject) : NULL;
    const SerialRequest* entry = find(code);
    NTSTATUS status = STATUS_SUCCESS;
    ULONG_PTR information = 0;
    if (!entry) {
        TalKM_LogOutput(LOG_INF, "Received IOCTL: 0x%08X\r\n", code);
        status = STATUS_INVALID_DEVICE_REQUEST;
    } else if (file) {
        status = serve(ctx, request, *entry, file, &information);
    }
    // A pending request is held by the wait code, which completes it, so it must not be touched
    // here. The byte count is passed on only with a success status.
    if (status != STATUS_PENDING)
        Velm_CompleteRequest(request, status, NT_SUCCESS(status) ? information : 0);
    return trace.leave(status);
}

// The driver's own UART requests (channel 0 only: the card has one UART), and the reads and
// writes of the UART queues, from driver requests and from COM-port handles.
#include "log/log.h"
#include "request_completion.h"
#include "serial_port.h"
#include "uart.h"
#include "uart_engine.h"
#include "uart_protocol.h"
#include "uart_sync.h"
#include "device_context.h"

namespace {

// Sorts UART requests by how they end. The handlers in kAnswered fill the answer and leave
// completion to VelmUART_DeviceControl; port requests go to a work item; reads and writes become a
// VELM_UART_TRANSFER that VelmUART_Read or VelmUART_Write takes over unless it returns
// STATUS_DEVICE_BUSY. Input and output of a driver request share one buffer, so the fields needed
// later are taken out before an answer is written.
void set_result(PVOID out, ULONG result) {
    static_cast<VELM_ANSWER*>(out)->Result = result;
}

// The format must take six %i in the order channel, RxC, RxI, RxM, TxC, TxM, which is not the
// order of the structure.
void log_timeouts(PCSTR format, unsigned channel, const VELM_UART_TIMEOUTS& t) {
    TalKM_LogOutput(LOG_URT, format, (int)channel, (int)t.RxC, (int)t.RxI, (int)t.RxM, (int)t.TxC,
                    (int)t.TxM);
}

// Retrieves the request's buffers with the protocol's minimum sizes and refuses every channel
// but the UART's: the card has one UART, and its timers serve channel 0.
NTSTATUS take_buffers(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, ULONG code, PVOID* in,
                      PVOID* out) {
    NTSTATUS status = Velm_GetRequestBuffers(request, code, in, out);
    if (!NT_SUCCESS(status))
        return status;
    if (velm_channel_of(static_cast<const VELMCTL_HEADER*>(*in)->Chnl) != VELM_UART_CHANNEL)
        return STATUS_INVALID_PARAMETER;
    // The handlers use the channel state without a check of their own, relying on this test.
    return ctx->Uart ? STATUS_SUCCESS : STATUS_INVALID_DEVICE_STATE;
}

NTSTATUS set_baud(PVELM_DEVICE_CONTEXT ctx, PVOID in, PVOID out, ULONG_PTR* information) {
    VELMCTL_UART_BR_REQUEST r = *static_cast<VELMCTL_UART_BR_REQUEST*>(in);
    NTSTATUS status = VelmUART_SetBaudRate(ctx, VELM_UART_CHANNEL, r.Baud, r.Divisor);
    set_result(out, ctx->UartError[VELM_UART_CHANNEL]);
    *information = sizeof(VELM_ANSWER);
    return status;
}

NTSTATUS get_baud(PVELM_DEVICE_CONTEXT ctx, PVOID, PVOID out, ULONG_PTR* information) {
    auto* answer = static_cast<VELM_ANSWER_UART_BR*>(out);
    ULONG baud = 0, divisor = 0;
    NTSTATUS status = VelmUART_GetBaudRate(ctx, VELM_UART_CHANNEL, &baud, &divisor);
    answer->Result = ctx->UartError[VELM_UART_CHANNEL];
    answer->Baud = baud;
    answer->Divisor = divisor;
    *information = sizeof(*answer);
    return status;
}

NTSTATUS set_timeouts(PVELM_DEVICE_CONTEXT ctx, PVOID in, PVOID out, ULONG_PTR* information) {
    VELMCTL_UART_TIMEOUT_REQUEST r = *static_cast<VELMCTL_UART_TIMEOUT_REQUEST*>(in);
    // Later reads start from these stored values; a read already pending keeps the interval and
    // total time it was started with.
    VELM_UART_TIMEOUTS& t = VelmUART_State(ctx, VELM_UART_CHANNEL)->Timeouts;
    t = {r.RxI, r.RxM, r.RxC, r.TxM, r.TxC};
    log_timeouts("VELMCTL_SET_UART_TIMEOUT: Channel=%i, RxC=%i, RxI=%i, RxM=%i, TxC=%i, TxM=%i\r\n",
                 VELM_UART_CHANNEL, t);
    ctx->UartError[VELM_UART_CHANNEL] = 0;
    set_result(out, 0);
    *information = sizeof(VELM_ANSWER);
    return STATUS_SUCCESS;
}

NTSTATUS get_timeouts(PVELM_DEVICE_CONTEXT ctx, PVOID, PVOID out, ULONG_PTR* information) {
    const VELM_UART_TIMEOUTS& t = VelmUART_State(ctx, VELM_UART_CHANNEL)->Timeouts;
    *static_cast<VELM_ANSWER_UART_TIMEOUT*>(out) = {0, t.RxI, t.RxM, t.RxC, t.TxM, t.TxC};
    ctx->UartError[VELM_UART_CHANNEL] = 0;
    *information = sizeof(VELM_ANSWER_UART_TIMEOUT);
    return STATUS_SUCCESS;
}

NTSTATUS flush_rx(PVELM_DEVICE_CONTEXT ctx, PVOID, PVOID out, ULONG_PTR* information) {
    VelmUART_RxClear(ctx, VELM_UART_CHANNEL);
    ctx->UartError[VELM_UART_CHANNEL] = 0;
    set_result(out, 0);
    *information = sizeof(VELM_ANSWER);
    return STATUS_SUCCESS;
}

NTSTATUS rx_count(PVELM_DEVICE_CONTEXT ctx, PVOID, PVOID out, ULONG_PTR* information) {
    *static_cast<VELM_ANSWER_U32*>(out) = {0, VelmUART_RxCount(ctx, VELM_UART_CHANNEL)};
    ctx->UartError[VELM_UART_CHANNEL] = 0;
    *information = sizeof(VELM_ANSWER_U32);
    return STATUS_SUCCESS;
}

using Handler = NTSTATUS (*)(PVELM_DEVICE_CONTEXT, PVOID, PVOID, ULONG_PTR*);

// A request answered on the spot. The handler writes the answer and sets its size but must not
// complete the request, since VelmUART_DeviceControl does that after it returns.
struct Answered {
    ULONG code;
    Handler handler;
};

// Reads and writes have no entry, because they can stay pending; VelmUART_EvtIoDeviceControl
// starts them.
const Answered kAnswered[] = {
    {VELMCTL_SET_UART_BR, set_baud},          {VELMCTL_GET_UART_BR, get_baud},
    {VELMCTL_SET_UART_TIMEOUT, set_timeouts}, {VELMCTL_GET_UART_TIMEOUT, get_timeouts},
    {VELMCTL_UART_FLUSH_RX, flush_rx},        {VELMCTL_UART_GET_RX_COUNT, rx_count},
};

bool is_port_request(ULONG code) {
    return code == VELMCTL_UART_CREATE_SERIAL_PORT || code == VELMCTL_UART_CREATE_SERIAL_PORT_STR ||
           code == VELMCTL_UART_DELETE_SERIAL_PORT;
}

// The port requests run at passive level; the work item completes them.
void queue_port_request(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request) {
    // Once queued, the request belongs to the work item; only a failed queueing is completed here.
    NTSTATUS status = Velm_QueuePassiveLevelCallback(ctx, request, VelmUART_SerialPortWorkItem);
    if (!NT_SUCCESS(status))
        Velm_CompleteRequest(request, status, 0);
}

// The request is completed or handed over before the return, so the caller uses the status for its
// trace only.
NTSTATUS start_read(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, PVOID in, PVOID out) {
    // Copied first: Data starts at offset 4 of the answer and Length at offset 5 of the request,
    // so the first received bytes would overwrite it.
    VELMCTL_UART_READ_REQUEST r = *static_cast<VELMCTL_UART_READ_REQUEST*>(in);
    ctx->UartError[VELM_UART_CHANNEL] = 0;
    if (r.Length > UART_READ_MAX_LEN) {
        TalKM_LogOutput(LOG_ERR, "in->length>UART_READ_MAX_LEN\r\n");
        ctx->UartError[VELM_UART_CHANNEL] = VELM_UART_ERROR_LENGTH;
        Velm_CompleteRequest(request, STATUS_INVALID_PARAMETER, 0);
        return STATUS_INVALID_PARAMETER;
    }
    VELM_UART_TIMEOUTS& t = VelmUART_State(ctx, VELM_UART_CHANNEL)->Timeouts;
    // A non-zero value replaces the stored read time-outs until they are set again, and COM-port
    // reads of the channel use them too: Timeout 500 leaves RxC 500, RxI 0 and RxM 0.
    if (r.Timeout) {
        t.RxC = r.Timeout;
        t.RxI = t.RxM = 0;
        log_timeouts("New UART Timeouts: Channel=%i, RxC=%i, RxI=%i, RxM=%i, TxC=%i, TxM=%i\r\n",
                     VELM_UART_CHANNEL, t);
    }
    auto* answer = static_cast<VELM_ANSWER_UART_READ*>(out);
    // Answer points at Result, the first field, so complete_read can turn it back into the whole
    // record.
    VELM_UART_TRANSFER transfer{request, answer->Data, r.Length, &answer->Result};
    NTSTATUS status = VelmUART_Read(ctx, VELM_UART_CHANNEL, transfer);
    // With another status VelmUART_Read has completed the request or holds it, and completing it
    // here would end it twice.
    if (status == STATUS_DEVICE_BUSY)
        Velm_CompleteRequest(request, status, 0);
    return status;
}

NTSTATUS start_write(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, PVOID in, PVOID out) {
    // Used in place, not copied: the 8-byte answer covers the 5-byte header and the first three
    // bytes of Data, so the bytes have to be in the ring before it is written.
    auto* r = static_cast<VELMCTL_UART_WRITE_REQUEST*>(in);
    ULONG length = r->Length, timeout = r->Timeout;
    ctx->UartError[VELM_UART_CHANNEL] = 0;
    if (length > sizeof(r->Data)) { // before a byte is queued
        ctx->UartError[VELM_UART_CHANNEL] = VELM_UART_ERROR_LENGTH;
        Velm_CompleteRequest(request, STATUS_INVALID_PARAMETER, 0);
        return STATUS_INVALID_PARAMETER;
    }
    VELM_UART_TIMEOUTS& t = VelmUART_State(ctx, VELM_UART_CHANNEL)->Timeouts;
    // As for reads, the new value stays stored: Timeout 200 gives TxC 200 and TxM 0.
    if (timeout) {
        t.TxC = timeout;
        t.TxM = 0;
        log_timeouts("UART Timeouts: Channel=%i, RxC=%i, RxI=%i, RxM=%i, TxC=%i, TxM=%i\r\n",
                     VELM_UART_CHANNEL, t);
    }
    // Every byte enters the empty transmit ring at once, before the answer overwrites the
    // request it shares its buffer with.
    VELM_UART_TRANSFER transfer{request, r->Data, length, static_cast<PULONG>(out)};
    NTSTATUS status = VelmUART_Write(ctx, VELM_UART_CHANNEL, transfer);
    if (status == STATUS_DEVICE_BUSY)
        Velm_CompleteRequest(request, status, 0);
    return status;
}

// NULL stands for a request without a file object or COM-port context, which starts_transfer
// treats as one of a board handle.
PFILEOBJECT_CONTEXT com_port_of(WDFREQUEST request) {
    WDFFILEOBJECT file = WdfRequestGetFileObject(request);
    return file ? VelmGetFileContext((WDFOBJECT)file) : NULL;
}

// A read or write of a board handle, or of no bytes, completes at once with nothing
// transferred; one of a COM-port handle whose UART is not set up is refused.
BOOLEAN starts_transfer(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, PFILEOBJECT_CONTEXT file,
                        size_t length) {
    if (file && length && ctx->Uart)
        return TRUE;
    // FALSE tells the caller that the request is completed and must not be used again: 10 bytes on
    // a board handle end with STATUS_SUCCESS and 0 transferred.
    BOOLEAN refused = file && length && !ctx->Uart;
    Velm_CompleteRequest(request, refused ? STATUS_INVALID_DEVICE_STATE : STATUS_SUCCESS, 0);
    return FALSE;
}

} // namespace

// Goes through the request's queue, so the request must be one that a queue delivered.
PVELM_DEVICE_CONTEXT VelmUART_ContextOfRequest(WDFREQUEST request) {
    return Velm_DeviceContext(WdfIoQueueGetDevice(WdfRequestGetIoQueue(request)));
}

// Buffers, channel and UART state are checked before the code is looked up, so an unknown code or
// a port request can already fail there.
void VelmUART_DeviceControl(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, ULONG code) {
    VELM_LOG_SCOPE(LOG_URT);
    PVOID in = NULL, out = NULL;
    NTSTATUS status = take_buffers(ctx, request, code, &in, &out);
    if (!NT_SUCCESS(status)) {
        Velm_CompleteRequest(request, trace.leave(status), 0);
        return;
    }
    if (is_port_request(code)) {
        trace.leave(STATUS_PENDING);
        queue_port_request(ctx, request);
        return;
    }
    for (const auto& a : kAnswered) {
        if (a.code != code)
            continue;
        ULONG_PTR information = 0;
        status = trace.leave(a.handler(ctx, in, out, &information));
        // A failed request returns no data, so a refused baud rate leaves its error 314 in
        // ctx->UartError while the caller gets just the status.
        Velm_CompleteRequest(request, status, NT_SUCCESS(status) ? information : 0);
        return;
    }
    TalKM_LogOutput(LOG_INF, "Received IOCTL: 0x%08X\r\n", code);
    Velm_CompleteRequest(request, trace.leave(STATUS_INVALID_DEVICE_REQUEST), 0);
}

void VelmUART_EvtIoDeviceControl(WDFQUEUE queue, WDFREQUEST request, size_t, size_t, ULONG code) {
    VELM_LOG_SCOPE(LOG_URT);
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(WdfIoQueueGetDevice(queue));
    // VelmSerial_DeviceControl takes over the other requests, so they are not completed here.
    if (code != VELMCTL_UART_READ && code != VELMCTL_UART_WRITE) {
        trace.leave(VelmSerial_DeviceControl(ctx, request, code));
        return;
    }
    PVOID in = NULL, out = NULL;
    NTSTATUS status = take_buffers(ctx, request, code, &in, &out);
    // start_read and start_write see to their own requests; just a failed take_buffers is
    // completed in this function.
    if (!NT_SUCCESS(status))
        Velm_CompleteRequest(request, status, 0);
    else if (code == VELMCTL_UART_READ)
        status = start_read(ctx, request, in, out);
    else
        status = start_write(ctx, request, in, out);
    trace.leave(status);
}

void VelmUART_EvtIoRead(WDFQUEUE queue, WDFREQUEST request, size_t length) {
    VELM_LOG_SCOPE(LOG_URT);
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(WdfIoQueueGetDevice(queue));
    PFILEOBJECT_CONTEXT file = com_port_of(request);
    if (length == 0)
        TalKM_LogOutput(LOG_URT, "Zero size buffer, out_len==0\r\n");
    // Past this point file is not NULL and ctx->Uart is set, which VelmUART_Read needs to reach
    // the channel state.
    if (!starts_transfer(ctx, request, file, length))
        return;
    PVOID buffer = NULL;
    NTSTATUS status = WdfRequestRetrieveOutputBuffer(request, length, &buffer, NULL);
    if (NT_SUCCESS(status)) {
        // The NULL answer marks a COM-port request: bytes go straight into its buffer, and
        // complete_read reports their count as the information.
        VELM_UART_TRANSFER transfer{request, static_cast<PUCHAR>(buffer), (ULONG)length, NULL};
        status = trace.leave(VelmUART_Read(ctx, file->UartChannel, transfer));
        // A busy read and a failed buffer retrieval both fall through to the completion below;
        // otherwise the request has been taken over.
        if (status != STATUS_DEVICE_BUSY)
            return;
    }
    Velm_CompleteRequest(request, trace.leave(status), 0);
}

// Follows VelmUART_EvtIoRead with the input buffer as the source; a write of no bytes ends in
// starts_transfer with success and does not reach VelmUART_Write.
void VelmUART_EvtIoWrite(WDFQUEUE queue, WDFREQUEST request, size_t length) {
    VELM_LOG_SCOPE(LOG_URT);
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(WdfIoQueueGetDevice(queue));
    PFILEOBJECT_CONTEXT file = com_port_of(request);
    if (!starts_transfer(ctx, request, file, length))
        return;
    PVOID buffer = NULL;
    NTSTATUS status = WdfRequestRetrieveInputBuffer(request, length, &buffer, NULL);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "WdfRequestRetrieveInputBuffer failed, status=0x%08X\r\n",
                        (ULONG)status);
    } else {
        VELM_UART_TRANSFER transfer{request, static_cast<PUCHAR>(buffer), (ULONG)length, NULL};
        status = trace.leave(VelmUART_Write(ctx, file->UartChannel, transfer));
        if (status != STATUS_DEVICE_BUSY)
            return;
    }
    Velm_CompleteRequest(request, trace.leave(status), 0);
}

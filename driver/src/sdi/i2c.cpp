// The SDI receiver's registers behind the card's I2C command register, with bounded polls of
// its busy bit, and the requests of the channels' I2C queues.
#include "log/log.h"
#include "registers.h"
#include "request_completion.h"
#include "sdi.h"

namespace {

// Reads and writes receiver registers by putting commands into one card register and polling its
// busy bit, and answers the I2C queue's requests on top of that. A request is matched in
// kHandlers, serve unpacks its buffers into an I2cCall, and the handler calls VelmI2C_Read,
// VelmI2C_Write or Velm_GetSDIStatus. An access starts only after wait_idle has seen the interface
// free. All channels share this one interface, and no lock is taken here around a command and its
// answer.
constexpr unsigned kBusyPolls = 100;
constexpr ULONG kBusyPollMicroseconds = 2;
constexpr ULONG kCommandMicroseconds = 10;
constexpr ULONG kAddressMask = 0xFFF;

// Polls until the interface is idle; the last value read, or FALSE when it stayed busy.
BOOLEAN wait_idle(PVELM_DEVICE_CONTEXT ctx, ULONG64* last) {
    // Up to 100 reads with a 2 microsecond stall after each busy one, so giving up takes at least
    // 200 microseconds. The register is read before the first stall, so an idle interface costs no
    // delay.
    for (unsigned i = 0; i < kBusyPolls; ++i) {
        *last = Velm_ReadReg(ctx, 0, REG_SDI_I2C);
        if (!(*last & velm_bit(VELM_I2C_BUSY)))
            return TRUE;
        KeStallExecutionProcessor(kBusyPollMicroseconds);
    }
    TalKM_LogOutput(LOG_ERR, "I2C BUSY!\r\n");
    return FALSE;
}

ULONG64 command(USHORT address) {
    // Only the low 12 bits of the address are sent: 0x1022 addresses the same register as 0x022.
    return (ULONG64)(address & kAddressMask) << VELM_I2C_ADDRESS_FIRST;
}

// Waits for idle, issues the command, then waits for idle again; value is written only when both
// waits succeed. The data comes from the last poll of the second wait, the same read that showed
// the busy bit clear, so no further register read is needed.
BOOLEAN read_register(PVELM_DEVICE_CONTEXT ctx, USHORT address, PUSHORT value) {
    ULONG64 last;
    if (!wait_idle(ctx, &last))
        return FALSE;
    // The operation bit marks a read; VelmI2C_Write sends its command without it.
    Velm_WriteI2cCommand(ctx, command(address) | velm_bit(VELM_I2C_OPERATION));
    // Gives the card time to start on the command before the busy bit is polled again.
    KeStallExecutionProcessor(kCommandMicroseconds);
    if (!wait_idle(ctx, &last))
        return FALSE;
    *value = (USHORT)velm_field_get(last, VELM_I2C_READ_DATA_FIRST, VELM_I2C_READ_DATA_LAST);
    TalKM_LogOutput(LOG_I2C, "VelmI2C_Read: addr=0x%02X, val = 0x%04X\r\n", (ULONG)address,
                    (ULONG)*value);
    return TRUE;
}

// Every access goes through window 0's register whatever the channel.
void clear_error(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG category, PCSTR text) {
    ctx->MainError[channel] = 0;
    if (channel != 0)
        TalKM_LogOutput(category, text);
}

BOOLEAN busy(PVELM_DEVICE_CONTEXT ctx) {
    // Recorded for channel 0 whichever channel was asked for, as the interface belongs to window
    // 0.
    ctx->MainError[0] = VELM_ERROR_I2C_BUSY;
    return FALSE;
}

// One request of the I2C queue: its channel, the payload after the header and the answer's
// payload after Result.
struct I2cCall {
    PVELM_DEVICE_CONTEXT ctx;
    unsigned channel;
    // Address and value are the first and second payload words; a handler that needs fewer ignores
    // the rest.
    USHORT address;
    USHORT value;
    PUCHAR answer;
};

// Cannot fail: an unreadable mode is reported inside the status itself.
BOOLEAN serve_status(const I2cCall& call) {
    VELM_SDI_STATUS sdi;
    Velm_GetSDIStatus(call.ctx, call.channel, &sdi);
    RtlCopyMemory(call.answer, &sdi, sizeof(sdi));
    return TRUE;
}

BOOLEAN serve_read(const I2cCall& call) {
    // A failed read leaves value untouched, so the zero is what the answer then carries instead of
    // stack contents.
    USHORT value = 0;
    BOOLEAN ok = VelmI2C_Read(call.ctx, call.channel, call.address, &value);
    RtlCopyMemory(call.answer, &value, sizeof(value));
    return ok;
}

BOOLEAN serve_write(const I2cCall& call) {
    return VelmI2C_Write(call.ctx, call.channel, call.address, call.value);
}

// The queue's requests; their minimum sizes are the protocol table's, and the answer is the
// output's minimum.
struct Handler {
    ULONG code;
    BOOLEAN (*serve)(const I2cCall&);
    PCSTR failure; // NULL: the request cannot fail and answers Result 0
};

constexpr Handler kHandlers[] = {
    {VELMCTL_GET_SDI_STATUS, serve_status, NULL},
    {VELMCTL_READ_I2C, serve_read, "VelmI2C_Read failed, status=0x%08x\r\n"},
    {VELMCTL_WRITE_I2C, serve_write, "VelmI2C_Write failed, status=0x%08x\r\n"},
};

// Every request's payload after its header fits the two words serve() reads.
constexpr bool payloads_fit() {
    // Checked at compile time, because serve copies in_min minus the header into a two-word array;
    // a longer request added to kHandlers stops the build instead of overrunning it.
    for (const auto& h : kHandlers)
        if (velm_ioctl_info(h.code)->in_min > sizeof(VELMCTL_HEADER) + 2 * sizeof(USHORT))
            return false;
    return true;
}
static_assert(payloads_fit());

// Completes the request on both paths, so the caller must not touch it afterwards. The returned
// status is for the caller's trace.
NTSTATUS serve(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, const Handler& h) {
    const VELM_IOCTL_INFO* info = velm_ioctl_info(h.code);
    PVOID in = NULL, out = NULL;
    NTSTATUS status = Velm_GetRequestBuffers(request, h.code, &in, &out);
    if (!NT_SUCCESS(status)) {
        Velm_CompleteRequest(request, status, 0);
        return status;
    }
    auto* bytes = static_cast<const UCHAR*>(in);
    // Zeroed because a request may carry less than two words: with one word of payload, the value
    // stays 0.
    USHORT payload[2] = {};
    RtlCopyMemory(payload, bytes + sizeof(VELMCTL_HEADER), info->in_min - sizeof(VELMCTL_HEADER));
    // Channel and payload are copied out of the input before the handler writes to the output,
    // which matters when both pointers lead to the same system buffer, as in buffered I/O. The
    // answer starts after the ULONG that holds Result.
    I2cCall call{ctx, velm_channel_of(bytes[0]), payload[0], payload[1],
                 static_cast<PUCHAR>(out) + sizeof(ULONG)};
    status = h.serve(call) ? STATUS_SUCCESS : STATUS_INTERNAL_ERROR;
    if (!NT_SUCCESS(status))
        TalKM_LogOutput(LOG_ERR, h.failure, (ULONG)status);
    return Velm_CompleteWithResult(request, out, h.failure ? ctx->MainError[call.channel] : 0,
                                   status, info->out_min);
}

} // namespace

// Skips clear_error and busy, but a busy interface is still logged by wait_idle.
BOOLEAN VelmI2C_ReadQuiet(PVELM_DEVICE_CONTEXT ctx, USHORT address, PUSHORT value) {
    return read_register(ctx, address, value);
}

BOOLEAN VelmI2C_Read(PVELM_DEVICE_CONTEXT ctx, unsigned channel, USHORT address, PUSHORT value) {
    VELM_LOG_SCOPE(LOG_I2C);
    clear_error(ctx, channel, LOG_WRN, "Invalid Channel!!! Forcing chnl=0\r\n");
    if (read_register(ctx, address, value))
        return TRUE;
    trace.leave(STATUS_INTERNAL_ERROR);
    return busy(ctx);
}

// TRUE means that the command was issued. Its completion is not awaited here; the wait_idle at the
// start of the next access covers that.
BOOLEAN VelmI2C_Write(PVELM_DEVICE_CONTEXT ctx, unsigned channel, USHORT address, USHORT value) {
    VELM_LOG_SCOPE(LOG_I2C);
    clear_error(ctx, channel, LOG_ERR, "Invalid Channel!!! Forcing chnl=0;\r\n");
    ULONG64 last;
    if (!wait_idle(ctx, &last)) {
        trace.leave(STATUS_INTERNAL_ERROR);
        return busy(ctx);
    }
    KeStallExecutionProcessor(kCommandMicroseconds);
    Velm_WriteI2cCommand(ctx, command(address) | value);
    TalKM_LogOutput(LOG_I2C, "VelmI2C_Write: addr=0x%02X, val = 0x%04X\r\n", (ULONG)address,
                    (ULONG)value);
    return TRUE;
}

// The mode comes through window 0's interface, while the two status registers are read from the
// channel's own window. They are separate reads, so the members need not describe the same
// instant.
void Velm_GetSDIStatus(PVELM_DEVICE_CONTEXT ctx, unsigned channel, VELM_SDI_STATUS* status) {
    USHORT mode;
    status->Mode = VelmI2C_Read(ctx, channel, SDI_RX_REG_MODE, &mode)
                       ? (UCHAR)velm_field_get(mode, SDI_RX_MODE_FIRST, SDI_RX_MODE_LAST)
                       : (UCHAR)SDI_RX_MODE_UNREADABLE;
    ULONG64 irq = Velm_ReadReg(ctx, channel, REG_IRQ_STATUS);
    ULONG64 discretes = Velm_ReadReg(ctx, channel, REG_SDI_DISCRETES);
    status->Status = (UCHAR)velm_field_get(irq, VELM_IRQ_SDI_LOCKED_RT, VELM_IRQ_SDI_LOCKED_RT);
    status->SMPTE = (UCHAR)velm_field_get(discretes, VELM_SDI_SMPTE_BYPASS, VELM_SDI_SMPTE_BYPASS);
    status->DE1 = (UCHAR)velm_field_get(discretes, VELM_SDI_DATA_ERROR_1, VELM_SDI_DATA_ERROR_1);
    status->Y1_ANC = (UCHAR)velm_field_get(discretes, VELM_SDI_Y1_ANC, VELM_SDI_Y1_ANC);
    status->Lock = (UCHAR)velm_field_get(discretes, VELM_SDI_LOCKED, VELM_SDI_LOCKED);
}

void VelmI2C_EvtDeviceControl(WDFQUEUE queue, WDFREQUEST request, size_t, size_t, ULONG code) {
    VELM_LOG_SCOPE(LOG_I2C);
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(WdfIoQueueGetDevice(queue));
    // A listed code is completed by serve, so the handler must return at once; falling through
    // would complete the request a second time.
    for (const auto& h : kHandlers) {
        if (h.code == code) {
            trace.leave(serve(ctx, request, h));
            return;
        }
    }
    TalKM_LogOutput(LOG_INF, "Received IOCTL: 0x%08X\r\n", code);
    Velm_CompleteRequest(request, trace.leave(STATUS_INVALID_DEVICE_REQUEST), 0);
}

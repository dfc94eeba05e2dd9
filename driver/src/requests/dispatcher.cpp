// The main queue's device control: checks, answers or passes on every request of the protocol,
// in the order of its routing table.
#include "requests.h"

#include "log/log.h"
#include "request_completion.h"
#include "handlers.h"
#include "uart/uart.h"

namespace {

using Handler = VELM_OUTCOME (*)(VELM_REQUEST&);

// A row pairs a control code with the function that answers it. Every such function has the same
// signature, so the dispatcher can call whichever one it finds.
struct Answer {
    ULONG code;
    Handler handler;
};

// Searched only for codes whose route is none of the four that handler_of names. A code that the
// protocol table knows but that has neither such a route nor a row here is refused as unknown.
const Answer kAnswers[] = {
    {VELMCTL_GET_HANDLE, Velm_GetHandle},
    {VELMCTL_OPEN_CARD, Velm_OpenCard},
    {VELMCTL_GET_ACCESS_MASK, Velm_GetAccessMask},
    {VELMCTL_SET_ACCESS_MASK, Velm_SetAccessMaskRequest},
    {VELMCTL_GET_LAST_ERROR, Velm_GetLastError},
    {VELMCTL_SET_CAMERA_EVENT, Velm_SetCameraEvent},
    {VELMCTL_WRITE_MEMORY, Velm_WriteMemory},
    {VELMCTL_READ_MEMORY, Velm_ReadMemory},
    {VELMCTL_GET_CAPS, Velm_GetCaps},
    {VELMCTL_GET_SLOT_INFO, Velm_GetSlotInfo},
    {VELMCTL_GET_INTERFACE_GUID, Velm_GetInterfaceGuid},
    {VELMCTL_GET_VERSIONS, Velm_GetVersions},
    {VELMCTL_GET_SDI_REALTIME_STATUS, Velm_GetSdiRealtimeStatus},
    {VELMCTL_LEARN_FRAME_SIZE, Velm_LearnFrameSize},
    {VELMCTL_GET_STATISTICS, Velm_GetStatistics},
    {VELMCTL_LOAD_LOG_OPTIONS, Velm_LoadLogOptions},
    {VELMCTL_FLUSH_LOG, Velm_FlushLog},
    {VELMCTL_COLOR_CONV_SET, Velm_ColorConvSet},
    {VELMCTL_COLOR_CONV_GET, Velm_ColorConvGet},
    {VELMCTL_SET_RGB_LUT, Velm_SetRgbLut},
    {VELMCTL_GET_RGB_LUT, Velm_GetRgbLut},
    {VELMCTL_SET_ENABLE_LUT, Velm_SetEnableLut},
    {VELMCTL_GET_ENABLE_LUT, Velm_GetEnableLut},
    {VELMCTL_DMA_LOCK_BUFFER, Velm_LockBuffer},
    {VELMCTL_DMA_FREE_BUFFER, Velm_FreeBuffer},
};

// Standard serial requests: device type 0x1B, functions 1 to 39 except 33 and 34.
bool is_serial_request(ULONG code) {
    if (DEVICE_TYPE_FROM_CTL_CODE(code) != FILE_DEVICE_SERIAL_PORT)
        return false;
    // Bits 2 to 13 of a control code hold the function number. For 0x1B0004 the shift gives
    // 0x6C001 and the mask leaves 1, so it counts as a serial request.
    ULONG function = (code >> 2) & 0xFFF;
    return function >= 1 && function <= 39 && function != 33 && function != 34;
}

// The route decides first and the code only in the default case. NULL means that nothing answers
// the code, and dispatch turns that into a refusal.
Handler handler_of(const VELM_IOCTL_INFO& info) {
    switch (info.route) {
    case VELM_ROUTE_I2C_QUEUE:
        return Velm_RouteI2c;
    case VELM_ROUTE_UART:
        return Velm_RouteUart;
    case VELM_ROUTE_DMA_QUEUE:
        return Velm_RouteDmaQueue;
    case VELM_ROUTE_FRAME_MEMORY:
        return Velm_RouteFrameMemory;
    default:
        for (const auto& a : kAnswers)
            if (a.code == info.code)
                return a.handler;
        return NULL;
    }
}

// The sizes the dispatcher checks: the header alone for requests that go on to a queue or
// another part, the table's minimums for those it answers.
void checked_sizes(const VELM_IOCTL_INFO& info, size_t* in, size_t* out) {
    // Frame-memory requests are not counted as passed on, so they are checked against the table's
    // own minimums.
    bool passed_on = info.route == VELM_ROUTE_I2C_QUEUE || info.route == VELM_ROUTE_UART ||
                     info.route == VELM_ROUTE_DMA_QUEUE;
    *in = passed_on ? (size_t)VELM_HEADER_IN_MIN : info.in_min;
    *out = passed_on ? (size_t)VELM_HEADER_OUT_MIN : info.out_min;
}

VELM_OUTCOME dispatch(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, size_t outputLength,
                      ULONG code) {
    const VELM_IOCTL_INFO* info = velm_ioctl_info(code);
    Handler handler = info ? handler_of(*info) : NULL;
    // Covers both a code missing from the protocol table and one without a handler. This runs
    // before the buffers are fetched, so no size error can hide an unknown code.
    if (!handler) {
        TalKM_LogOutput(LOG_INF, "Received IOCTL: 0x%08X\r\n", code);
        TalKM_LogOutput(LOG_WRN, "UNKNOWN IOCTL: 0x%08X\r\n", code);
        return Velm_Complete(STATUS_INVALID_DEVICE_REQUEST, 0);
    }
    // Header starts as NULL and Channel as 0, so a request without a header uses entry 0 of the
    // per-channel arrays.
    VELM_REQUEST r{ctx, request, code, NULL, NULL, outputLength, NULL, 0, {}};
    size_t inMin, outMin;
    checked_sizes(*info, &inMin, &outMin);
    NTSTATUS status = GetIoCtlBuffers(request, inMin, outMin, &r.In, &r.Out);
    if (!NT_SUCCESS(status))
        return Velm_Complete(status, 0);
    // The test uses the checked minimum, not the length that arrived. A request whose minimum is
    // smaller than a header gets none, even if the caller sent more bytes.
    if (inMin >= sizeof(VELMCTL_HEADER)) {
        RtlCopyMemory(&r.HeaderCopy, r.In, sizeof(r.HeaderCopy));
        r.Header = &r.HeaderCopy;
        r.Channel = velm_channel_of(r.Header->Chnl);
    }
    // r lives on this stack frame, so a handler that leaves the request pending may keep the
    // WDFREQUEST but not r or its header copy.
    return handler(r);
}

} // namespace

void VelmMAIN_EvtDeviceControl(WDFQUEUE queue, WDFREQUEST request, size_t outputLength, size_t,
                               ULONG code) {
    VELM_LOG_SCOPE(LOG_INF);
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(WdfIoQueueGetDevice(queue));
    // Serial codes leave before the protocol table is consulted, and this function does not
    // complete them.
    if (is_serial_request(code)) {
        trace.leave(VelmSerial_DeviceControl(ctx, request, code));
        return;
    }
    VELM_OUTCOME outcome = dispatch(ctx, request, outputLength, code);
    trace.leave(outcome.Status);
    // Only a Complete outcome is finished here. With the other two the request may already have
    // ended on another thread, so it must not be used any more; the log line prints just the value
    // of its handle.
    if (outcome.Kind == VelmOutcomeKind::Complete)
        Velm_CompleteRequest(request, outcome.Status, outcome.Information);
    else if (outcome.Kind == VelmOutcomeKind::Pending)
        TalKM_LogOutput(LOG_INF, "Request pending: 0x%08X\r\n", (ULONG)(ULONG_PTR)request);
}

// The framework gives the driver ownership of a request cancelled while it waits in the queue, so
// it must be completed here or it would never end.
void VelmMAIN_EvtIoCanceledOnQueue(WDFQUEUE, WDFREQUEST request) {
    Velm_CompleteRequest(request, STATUS_CANCELLED, 0);
}

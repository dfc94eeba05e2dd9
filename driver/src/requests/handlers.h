// The dispatcher's view of one device-control request and the handlers it routes to; each
// answer lives in the file of its kind of request (instance, board, registers, ...).
#pragma once

#include "device_context.h"

struct VELM_REQUEST {
    PVELM_DEVICE_CONTEXT Ctx;
    WDFREQUEST Request;
    ULONG Code;
    PVOID In;  // at least the table's minimum, or NULL when the input is not read
    PVOID Out; // at least the table's minimum, or NULL when the output is not written
    size_t OutLength;
    const VELMCTL_HEADER* Header; // NULL for requests without a header, else HeaderCopy
    unsigned Channel;             // the header's channel (0 without a header)
    // The header as it arrived: a buffered answer overwrites the input it shares memory with.
    VELMCTL_HEADER HeaderCopy;
};

enum class VelmOutcomeKind { Complete, Pending, PassedOn };

struct VELM_OUTCOME {
    VelmOutcomeKind Kind;
    NTSTATUS Status;
    ULONG_PTR Information;
};

inline VELM_OUTCOME Velm_Complete(NTSTATUS status, ULONG_PTR information) {
    return {VelmOutcomeKind::Complete, status, information};
}
inline VELM_OUTCOME Velm_Pending() {
    return {VelmOutcomeKind::Pending, STATUS_PENDING, 0};
}
// The request went on to a queue or a handler that completes it.
inline VELM_OUTCOME Velm_PassedOn() {
    return {VelmOutcomeKind::PassedOn, STATUS_PENDING, 0};
}

inline void Velm_SetResult(const VELM_REQUEST& r, ULONG result) {
    if (r.Out)
        static_cast<VELM_ANSWER*>(r.Out)->Result = result;
}

// Refuses a request whose key may not act as the owner of `flag` (0: any key obtained on this
// handle): MainError and Result 3, STATUS_ACCESS_DENIED. TRUE when the request may go on.
BOOLEAN Velm_CheckOwner(const VELM_REQUEST& r, ULONG flag, VELM_OUTCOME* refusal);

// Instance and access
VELM_OUTCOME Velm_GetHandle(VELM_REQUEST& r);
VELM_OUTCOME Velm_OpenCard(VELM_REQUEST& r);
VELM_OUTCOME Velm_GetAccessMask(VELM_REQUEST& r);
VELM_OUTCOME Velm_SetAccessMaskRequest(VELM_REQUEST& r);
VELM_OUTCOME Velm_GetLastError(VELM_REQUEST& r);
VELM_OUTCOME Velm_SetCameraEvent(VELM_REQUEST& r);
EVT_WDF_REQUEST_CANCEL VelmEvtCloseCard;
// Board information
VELM_OUTCOME Velm_GetCaps(VELM_REQUEST& r);
VELM_OUTCOME Velm_GetSlotInfo(VELM_REQUEST& r);
VELM_OUTCOME Velm_GetInterfaceGuid(VELM_REQUEST& r);
VELM_OUTCOME Velm_GetVersions(VELM_REQUEST& r);
VELM_OUTCOME Velm_GetSdiRealtimeStatus(VELM_REQUEST& r);
VELM_OUTCOME Velm_LearnFrameSize(VELM_REQUEST& r);
// Registers
VELM_OUTCOME Velm_ReadMemory(VELM_REQUEST& r);
VELM_OUTCOME Velm_WriteMemory(VELM_REQUEST& r);
// Converter, lookup table, statistics
VELM_OUTCOME Velm_ColorConvSet(VELM_REQUEST& r);
VELM_OUTCOME Velm_ColorConvGet(VELM_REQUEST& r);
VELM_OUTCOME Velm_SetRgbLut(VELM_REQUEST& r);
VELM_OUTCOME Velm_GetRgbLut(VELM_REQUEST& r);
VELM_OUTCOME Velm_SetEnableLut(VELM_REQUEST& r);
VELM_OUTCOME Velm_GetEnableLut(VELM_REQUEST& r);
VELM_OUTCOME Velm_GetStatistics(VELM_REQUEST& r);
// Buffer hand-over
VELM_OUTCOME Velm_LockBuffer(VELM_REQUEST& r);
VELM_OUTCOME Velm_FreeBuffer(VELM_REQUEST& r);
// Kernel log (no buffers)
VELM_OUTCOME Velm_LoadLogOptions(VELM_REQUEST& r);
VELM_OUTCOME Velm_FlushLog(VELM_REQUEST& r);
// Requests that go on to a queue or another part after their checks
VELM_OUTCOME Velm_RouteI2c(VELM_REQUEST& r);
VELM_OUTCOME Velm_RouteUart(VELM_REQUEST& r);
VELM_OUTCOME Velm_RouteDmaQueue(VELM_REQUEST& r);
VELM_OUTCOME Velm_RouteFrameMemory(VELM_REQUEST& r);

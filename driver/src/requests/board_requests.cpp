// Board information requests: capabilities, slot, interface class, versions and the input's
// real-time state.
#include "registers.h"
#include "handlers.h"

VELM_OUTCOME Velm_GetCaps(VELM_REQUEST& r) {
    auto* answer = static_cast<VELM_ANSWER_U64*>(r.Out);
    answer->Result = 0;
    // Comes from the flag in the device context; no register is read.
    answer->Value = r.Ctx->UartPresent ? VELM_CAPS_UART : 0;
    return Velm_Complete(STATUS_SUCCESS, sizeof(*answer));
}

VELM_OUTCOME Velm_GetSlotInfo(VELM_REQUEST& r) {
    auto* answer = static_cast<VELM_ANSWER_SLOT_INFO*>(r.Out);
    // The whole structure is returned, so clearing it keeps old buffer contents from reaching the
    // caller and leaves the text zero when the board has no SlotText or a short one.
    RtlZeroMemory(answer, sizeof(*answer));
    answer->Slot.SlotNumber = r.Ctx->SlotNumber;
    if (r.Ctx->SlotText) {
        // The length is in bytes and is cut to VELM_SLOT_TEXT_COPIED, the limit for the copy into
        // the answer. No terminator is added after a text that was cut.
        ULONG bytes = r.Ctx->SlotTextBytes;
        if (bytes > VELM_SLOT_TEXT_COPIED)
            bytes = VELM_SLOT_TEXT_COPIED;
        RtlCopyMemory(answer->Slot.Text, r.Ctx->SlotText, bytes);
    }
    return Velm_Complete(STATUS_SUCCESS, sizeof(*answer));
}

VELM_OUTCOME Velm_GetInterfaceGuid(VELM_REQUEST& r) {
    auto* answer = static_cast<VELM_ANSWER_GUID*>(r.Out);
    answer->Result = 0;
    answer->Guid = GUID_DEVINTERFACE_VELM;
    return Velm_Complete(STATUS_SUCCESS, sizeof(*answer));
}

VELM_OUTCOME Velm_GetVersions(VELM_REQUEST& r) {
    auto* answer = static_cast<VELM_ANSWER_VERSIONS*>(r.Out);
    answer->Result = 0;
    // The values are matched to the fields by position: image and revision, then the driver's
    // numbers from sub-minor up to major, then the build. Reordering the structure's fields would
    // swap them silently.
    answer->Versions = {r.Ctx->FpgaImageId, r.Ctx->FpgaRevision, VELM_DRIVER_SUB_MINOR,
                        VELM_DRIVER_MINOR,  VELM_DRIVER_MAJOR,   VELM_DRIVER_BUILD};
    return Velm_Complete(STATUS_SUCCESS, sizeof(*answer));
}

VELM_OUTCOME Velm_GetSdiRealtimeStatus(VELM_REQUEST& r) {
    auto* answer = static_cast<VELM_ANSWER_U8*>(r.Out);
    answer->Result = 0;
    // First and last name the same bit, so the value is 0 or 1 and the cast loses nothing. It is
    // read from the register at the time of the request, not taken from a stored state.
    answer->Value = (UCHAR)Velm_ReadRegField(r.Ctx, r.Channel, REG_IRQ_STATUS,
                                             VELM_IRQ_SDI_LOCKED_RT, VELM_IRQ_SDI_LOCKED_RT);
    // The requests here that read the channel's registers reset its MainError; those answered from
    // the context or from constants leave it alone.
    r.Ctx->MainError[r.Channel] = 0;
    return Velm_Complete(STATUS_SUCCESS, sizeof(*answer));
}

VELM_OUTCOME Velm_LearnFrameSize(VELM_REQUEST& r) {
    auto* answer = static_cast<VELM_ANSWER_FRAME_SIZE*>(r.Out);
    answer->Result = 0;
    // Pixels and lines come from two separate register reads, so they are not one snapshot: if the
    // input changes in between, the two counts can describe different frames.
    answer->Pixels = (ULONG)Velm_ReadRegField(r.Ctx, r.Channel, REG_STAT_NUM_PIXELS,
                                              VELM_STAT_COUNT_FIRST, VELM_STAT_COUNT_LAST);
    answer->Lines = (ULONG)Velm_ReadRegField(r.Ctx, r.Channel, REG_STAT_NUM_LINES,
                                             VELM_STAT_COUNT_FIRST, VELM_STAT_COUNT_LAST);
    r.Ctx->MainError[r.Channel] = 0;
    return Velm_Complete(STATUS_SUCCESS, sizeof(*answer));
}

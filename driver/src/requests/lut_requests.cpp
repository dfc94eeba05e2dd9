// Converter, lookup-table and statistics requests. The lookup-table copy and the LUT switch
// are kept per channel; loading the converter and the table is the receiver part's work.
#include "log/log.h"
#include "registers.h"
#include "handlers.h"
#include "sdi/sdi.h"

namespace {

// Common ending of the load requests. Result repeats the channel's MainError, so the load must
// have run before this is called; a failure reports no bytes.
VELM_OUTCOME loaded(VELM_REQUEST& r, NTSTATUS status, ULONG_PTR information) {
    Velm_SetResult(r, r.Ctx->MainError[r.Channel]);
    return Velm_Complete(status, NT_SUCCESS(status) ? information : 0);
}

} // namespace

VELM_OUTCOME Velm_ColorConvSet(VELM_REQUEST& r) {
    // The coefficients follow the header directly, so the block starts sizeof(VELMCTL_HEADER)
    // bytes into the input.
    auto* block =
        reinterpret_cast<const VELM_CSC_BLOCK*>(static_cast<PUCHAR>(r.In) + sizeof(VELMCTL_HEADER));
    NTSTATUS status = VelmCSC_Set(r.Ctx, r.Channel, block);
    if (!NT_SUCCESS(status))
        TalKM_LogOutput(LOG_ERR, "VelmCSC_Set failed, status=0x%08x\r\n", (ULONG)status);
    return loaded(r, status, sizeof(VELM_ANSWER));
}

VELM_OUTCOME Velm_ColorConvGet(VELM_REQUEST& r) {
    // The answer is a ULONG result followed directly by the block, which is why the size reported
    // below is the sum of the two.
    auto* block = reinterpret_cast<VELM_CSC_BLOCK*>(static_cast<PUCHAR>(r.Out) + sizeof(ULONG));
    NTSTATUS status = VelmCSC_Get(r.Ctx, r.Channel, block);
    if (!NT_SUCCESS(status))
        TalKM_LogOutput(LOG_ERR, "VelmCSC_Get failed, status=0x%08x\r\n", (ULONG)status);
    return loaded(r, status, sizeof(ULONG) + sizeof(VELM_CSC_BLOCK));
}

VELM_OUTCOME Velm_SetRgbLut(VELM_REQUEST& r) {
    auto* in = static_cast<const VELMCTL_LUT_REQUEST*>(r.In);
    // The load is an argument, so it has finished by the time loaded reads MainError.
    return loaded(r, VelmCSC_LUT_Set(r.Ctx, r.Channel, &in->Lut), sizeof(VELM_ANSWER));
}

VELM_OUTCOME Velm_GetRgbLut(VELM_REQUEST& r) {
    auto* answer = static_cast<VELM_ANSWER_LUT*>(r.Out);
    // Answers from the copy kept in the device context, without reading the hardware.
    RtlCopyMemory(answer->Lut.Entry, r.Ctx->Lut[r.Channel], sizeof(answer->Lut.Entry));
    answer->Result = 0;
    r.Ctx->MainError[r.Channel] = 0;
    return Velm_Complete(STATUS_SUCCESS, sizeof(*answer));
}

VELM_OUTCOME Velm_SetEnableLut(VELM_REQUEST& r) {
    // The switch is the single byte behind the header. Any non-zero value enables: a 2 is stored
    // in LutEnable as 2, while the hardware call gets true.
    UCHAR enable = static_cast<const UCHAR*>(r.In)[sizeof(VELMCTL_HEADER)];
    r.Ctx->LutEnable[r.Channel] = enable;
    // Calls the overload with three arguments, not this handler again.
    Velm_SetEnableLut(r.Ctx, r.Channel, enable != 0);
    TalKM_LogOutput(LOG_CSC, enable ? "LUT enabled\r\n" : "LUT disabled\r\n");
    r.Ctx->MainError[r.Channel] = 0;
    Velm_SetResult(r, 0);
    return Velm_Complete(STATUS_SUCCESS, sizeof(VELM_ANSWER));
}

VELM_OUTCOME Velm_GetEnableLut(VELM_REQUEST& r) {
    // Asks the register instead of trusting LutEnable, then brings the stored value into line with
    // the answer.
    UCHAR enable = (UCHAR)Velm_ReadRegField(r.Ctx, r.Channel, REG_VIDEO_PARAMS, VELM_ENABLE_LUT,
                                            VELM_ENABLE_LUT);
    r.Ctx->LutEnable[r.Channel] = enable;
    auto* answer = static_cast<VELM_ANSWER_U8*>(r.Out);
    answer->Result = 0;
    answer->Value = enable;
    r.Ctx->MainError[r.Channel] = 0;
    return Velm_Complete(STATUS_SUCCESS, sizeof(*answer));
}

VELM_OUTCOME Velm_GetStatistics(VELM_REQUEST& r) {
    // The callee gets the whole output buffer; neither Result nor MainError is set here.
    NTSTATUS status = VelmSTAT_GetStatistics(r.Ctx, r.Header, r.Out);
    return Velm_Complete(status, NT_SUCCESS(status) ? sizeof(ULONG) + sizeof(VELM_STATISTICS) : 0);
}

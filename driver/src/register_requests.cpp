// Raw register requests of the register tester: a key that owns the tester flag reads or writes
// one 64-bit register of the channel's window.
#include "registers.h"
#include "requests.h"

namespace {

// Compares all 64 bits before the callers narrow the offset to ULONG, so high bits cannot be cut
// off unnoticed. Within the limit, 0x10 passes and 0x14 is refused, as it leaves a remainder of 4.
BOOLEAN offset_valid(ULONG64 offset) {
    return offset <= VELM_MEMORY_OFFSET_MAX && (offset % sizeof(ULONG64)) == 0;
}

} // namespace

VELM_OUTCOME Velm_ReadMemory(VELM_REQUEST& r) {
    VELM_OUTCOME refusal;
    if (!Velm_CheckOwner(r, VELM_ACCESS_TESTER, &refusal))
        return refusal;
    auto* in = static_cast<const VELMCTL_MEMORY_REQUEST*>(r.In);
    if (!offset_valid(in->Offset))
        return Velm_Complete(STATUS_INVALID_PARAMETER, 0);
    // The offset is used before the answer is written; this order matters if input and output
    // share one system buffer.
    ULONG64 value = Velm_ReadReg(r.Ctx, r.Channel, (ULONG)in->Offset);
    auto* answer = static_cast<VELM_ANSWER_U64*>(r.Out);
    answer->Result = 0;
    answer->Value = value;
    // Reached on success only; a refused offset leaves MainError as it was.
    r.Ctx->MainError[r.Channel] = 0;
    return Velm_Complete(STATUS_SUCCESS, sizeof(*answer));
}

VELM_OUTCOME Velm_WriteMemory(VELM_REQUEST& r) {
    VELM_OUTCOME refusal;
    if (!Velm_CheckOwner(r, VELM_ACCESS_TESTER, &refusal))
        return refusal;
    auto* in = static_cast<const VELMCTL_MEMORY_REQUEST*>(r.In);
    if (!offset_valid(in->Offset))
        return Velm_Complete(STATUS_INVALID_PARAMETER, 0);
    // The register is not read back, so the zero result says that the write was issued, not what
    // the register now holds.
    Velm_WriteReg(r.Ctx, r.Channel, (ULONG)in->Offset, in->Value);
    Velm_SetResult(r, 0);
    r.Ctx->MainError[r.Channel] = 0;
    return Velm_Complete(STATUS_SUCCESS, sizeof(VELM_ANSWER));
}

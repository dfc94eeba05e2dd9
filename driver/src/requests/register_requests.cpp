// Raw register requests of the register tester: a key that owns the tester flag reads or writes
// one 64-bit register of the channel's window.
#include "registers.h"
#include "handlers.h"

namespace {

// The tester flag and an aligned offset inside the window; else the refusal.
BOOLEAN checked_offset(const VELM_REQUEST& r, ULONG* offset, VELM_OUTCOME* refusal) {
    if (!Velm_CheckOwner(r, VELM_ACCESS_TESTER, refusal))
        return FALSE;
    ULONG64 requested = static_cast<const VELMCTL_MEMORY_REQUEST*>(r.In)->Offset;
    if (requested > VELM_MEMORY_OFFSET_MAX || (requested % sizeof(ULONG64)) != 0) {
        *refusal = Velm_Complete(STATUS_INVALID_PARAMETER, 0);
        return FALSE;
    }
    *offset = (ULONG)requested;
    return TRUE;
}

} // namespace

VELM_OUTCOME Velm_ReadMemory(VELM_REQUEST& r) {
    VELM_OUTCOME refusal;
    ULONG offset;
    if (!checked_offset(r, &offset, &refusal))
        return refusal;
    ULONG64 value = Velm_ReadReg(r.Ctx, r.Channel, offset);
    auto* answer = static_cast<VELM_ANSWER_U64*>(r.Out);
    answer->Result = 0;
    answer->Value = value;
    r.Ctx->MainError[r.Channel] = 0;
    return Velm_Complete(STATUS_SUCCESS, sizeof(*answer));
}

VELM_OUTCOME Velm_WriteMemory(VELM_REQUEST& r) {
    VELM_OUTCOME refusal;
    ULONG offset;
    if (!checked_offset(r, &offset, &refusal))
        return refusal;
    ULONG64 value = static_cast<const VELMCTL_MEMORY_REQUEST*>(r.In)->Value;
    Velm_WriteReg(r.Ctx, r.Channel, offset, value);
    Velm_SetResult(r, 0);
    r.Ctx->MainError[r.Channel] = 0;
    return Velm_Complete(STATUS_SUCCESS, sizeof(VELM_ANSWER));
}

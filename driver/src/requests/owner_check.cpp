/*
 * Lets a request go on only if its key belongs to its handle and owns any flag asked for; without
 * a header the key is 0, which fails.
 */
#include "access_mask.h"
#include "requests.h"
#include "handlers.h"

BOOLEAN Velm_CheckOwner(const VELM_REQUEST& r, ULONG flag, VELM_OUTCOME* refusal) {
    ULONG key = r.Header ? r.Header->Handle : 0;
    BOOLEAN allowed =
        Velm_KeyBound(r.Request, key) && (flag == 0 || Velm_KeyOwnsFlag(r.Ctx, key, flag));
    if (allowed)
        return TRUE;
    r.Ctx->MainError[r.Channel] = VELM_ERROR_ACCESS_DENIED;
    Velm_SetResult(r, VELM_ERROR_ACCESS_DENIED);
    *refusal = Velm_Complete(STATUS_ACCESS_DENIED, 0);
    return FALSE;
}

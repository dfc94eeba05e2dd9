// The kernel log's requests: reload the options at passive level, flush the memory ring.
#include "log/log.h"
#include "request_completion.h"
#include "handlers.h"
#include "device_context.h"

VELM_OUTCOME Velm_LoadLogOptions(VELM_REQUEST& r) {
    NTSTATUS status = Velm_QueuePassiveLevelCallback(r.Ctx, r.Request, Velm_LogOptionsWorkItem);
    if (!NT_SUCCESS(status))
        return Velm_Complete(status, 0);
    return Velm_Pending();
}

VELM_OUTCOME Velm_FlushLog(VELM_REQUEST&) {
    NTSTATUS status = TalKM_LogFlushMem();
    if (!NT_SUCCESS(status))
        TalKM_LogOutput(LOG_ERR, "TalKM_LogFlushMem failed, status=0x%08x\r\n", (ULONG)status);
    return Velm_Complete(status, 0);
}

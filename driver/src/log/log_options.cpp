/*
 * Reads the log options from the Parameters key, prints them to the debugger and restarts the log
 * with them. The load path fills g_Options directly. The work item also refreshes the receive and
 * transmit delays, then completes the request that queued it, if there is one, and deletes itself.
 */
#include "log.h"

#include "device_context.h"
#include "parameters.h"
#include "request_completion.h"

namespace {

void print_options(PCSTR title, const VELM_OPTIONS& o) {
    DbgPrint("%s: Enabled=0x%08X, Level=0x%08X, Output=0x%08X, DeleteOld=0x%08X, "
             "BuffSize=0x%08X, \r\n",
             title, o.LogEnabled, o.LogLevel, o.LogOutput, o.DeleteOld, o.BuffSize);
}

} // namespace

void Velm_LoadLogOptionsAtStart(void) {
    ZwHandle key;
    VelmOpenRegKey(VELM_PARAMETERS_KEY, &key);
    VelmReadOptions(key.get(), &g_Options);
    print_options("VELMKD: Log options", g_Options);
    BOOLEAN disabling;
    // A failure is only printed; nothing is returned to the caller.
    if (!NT_SUCCESS(Velm_StartLogFromOptions(&g_Options, &disabling)))
        DbgPrint("VELMKD: WARNING!!! TalKM_LogInit failed, Log engine works incorrectly\r\n");
}

// The values are read into copies and published under the device lock, so that a request or
// DPC never sees a value cleared for the reading.
void Velm_LogOptionsWorkItem(WDFWORKITEM item) {
    PWORKER_ITEM_CONTEXT work = VelmGetWorkItemContext((WDFOBJECT)item);
    PVELM_DEVICE_CONTEXT ctx = work->DeviceContext;
    VELM_OPTIONS options;
    ULONG rxDelay, txDelay;
    {
        // Both lock scopes only copy values; the registry, which needs PASSIVE_LEVEL, is read
        // between them.
        DeviceLock lock(ctx);
        options = g_Options;
        rxDelay = ctx->RxDelay;
        txDelay = ctx->TxDelay;
    }
    {
        ZwHandle key;
        VelmOpenRegKey(VELM_PARAMETERS_KEY, &key);
        VelmReadRegDword(key.get(), u"RxDelay", &rxDelay);
        VelmReadRegDword(key.get(), u"TxDelay", &txDelay);
        DbgPrint("QARN: RxDelay=%i, TxDelay=%i\r\n", (int)rxDelay, (int)txDelay);
        VelmReadOptions(key.get(), &options);
    }
    print_options("QARN: New log options", options);
    {
        DeviceLock lock(ctx);
        g_Options = options;
        ctx->RxDelay = rxDelay;
        ctx->TxDelay = txDelay;
    }
    BOOLEAN disabling;
    if (!NT_SUCCESS(Velm_StartLogFromOptions(&options, &disabling)))
        DbgPrint(disabling
                     ? "QARN: WARNING!!! TalKM_LogInit2 failed, Log engine works incorrectly\r\n"
                     : "QARN: WARNING!!! TalKM_LogInit1 failed, Log engine works incorrectly\r\n");
    // Completed after the new values are published and the restart was attempted. The status is
    // success even if the restart failed, which shows only in the debugger.
    if (work->Request)
        Velm_CompleteRequest(work->Request, STATUS_SUCCESS, 0);
    // Comes last because work is the item's own context and goes away with it.
    WdfObjectDelete((WDFOBJECT)item);
}

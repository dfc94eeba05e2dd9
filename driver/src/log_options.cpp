/*
 * Loads the log options into g_Options, prints them to the debugger and starts the log from them,
 * at driver start and again from a work item. Printing goes through DbgPrint, so the values and a
 * failed start show even when the log itself does not work. The work item also refreshes the two
 * delays and completes the request it carries.
 */
#include "log_options.h"

#include "kernel_log.h"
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
    VelmReadOptions(VELM_PARAMETERS_KEY, &g_Options);
    print_options("VELMKD: Log options", g_Options);
    BOOLEAN disabling;
    if (!NT_SUCCESS(Velm_StartLogFromOptions(&g_Options, &disabling)))
        DbgPrint("VELMKD: WARNING!!! TalKM_LogInit failed, Log engine works incorrectly\r\n");
}

void Velm_LogOptionsWorkItem(WDFWORKITEM item) {
    PWORKER_ITEM_CONTEXT work = VelmGetWorkItemContext((WDFOBJECT)item);
    PVELM_DEVICE_CONTEXT ctx = work->DeviceContext;
    VelmReadRegDword(VELM_PARAMETERS_KEY, u"RxDelay", &ctx->RxDelay);
    VelmReadRegDword(VELM_PARAMETERS_KEY, u"TxDelay", &ctx->TxDelay);
    DbgPrint("QARN: RxDelay=%i, TxDelay=%i\r\n", (int)ctx->RxDelay, (int)ctx->TxDelay);
    VelmReadOptions(VELM_PARAMETERS_KEY, &g_Options);
    print_options("QARN: New log options", g_Options);
    BOOLEAN disabling;
    // Velm_StartLogFromOptions sets `disabling` before it starts the log, so the flag is valid on
    // failure and picks the message.
    if (!NT_SUCCESS(Velm_StartLogFromOptions(&g_Options, &disabling)))
        DbgPrint(disabling
                     ? "QARN: WARNING!!! TalKM_LogInit2 failed, Log engine works incorrectly\r\n"
                     : "QARN: WARNING!!! TalKM_LogInit1 failed, Log engine works incorrectly\r\n");
    // The request succeeds even when the log start failed; that failure is only printed.
    if (work->Request)
        Velm_CompleteRequest(work->Request, STATUS_SUCCESS, 0);
    // The work context belongs to the item, so the deletion comes after the last use of `work`.
    WdfObjectDelete((WDFOBJECT)item);
}

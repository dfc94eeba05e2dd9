/*
 * A work item is created for the request, filled with what its callback needs and queued. When
 * creation fails nothing is queued, and the caller still has to complete the request.
 */
#include "device_context.h"

#include "log/log.h"

NTSTATUS Velm_QueuePassiveLevelCallback(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request,
                                        PFN_WDF_WORKITEM callback) {
    WDF_WORKITEM_CONFIG config;
    WDF_WORKITEM_CONFIG_INIT(&config, callback);
    config.AutomaticSerialization = FALSE;
    WDF_OBJECT_ATTRIBUTES attributes;
    WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(&attributes, WORKER_ITEM_CONTEXT);
    attributes.ParentObject = (WDFOBJECT)ctx->Device;
    WDFWORKITEM item;
    NTSTATUS status = WdfWorkItemCreate(&config, &attributes, &item);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "WdfWorkItemCreate failed, status=0x%08X\r\n", (ULONG)status);
        return status;
    }
    PWORKER_ITEM_CONTEXT context = VelmGetWorkItemContext((WDFOBJECT)item);
    context->DeviceContext = ctx;
    context->Request = request;
    // Queued only after the context is filled, since the callback may start on another thread at
    // once.
    WdfWorkItemEnqueue(item);
    return STATUS_SUCCESS;
}

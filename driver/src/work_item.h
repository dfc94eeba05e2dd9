// Passive-level work for a request: the callback owns the request and deletes its work item.
#pragma once

#include "device_context.h"

NTSTATUS Velm_QueuePassiveLevelCallback(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request,
                                        PFN_WDF_WORKITEM callback);

/* Framework work items: callbacks at passive level on a system worker thread. */
#pragma once

#include "wdftypes.h"

/* Sets up and queues deferred callbacks: fill a config, create the item with it, then enqueue the
   item whenever the callback should run. */
VELM_EXTERN_C_BEGIN

typedef void(NTAPI EVT_WDF_WORKITEM)(WDFWORKITEM WorkItem);
typedef EVT_WDF_WORKITEM* PFN_WDF_WORKITEM;

typedef struct _WDF_WORKITEM_CONFIG {
    ULONG Size;
    PFN_WDF_WORKITEM EvtWorkItemFunc;
    BOOLEAN AutomaticSerialization;
} WDF_WORKITEM_CONFIG, *PWDF_WORKITEM_CONFIG;

/* Clears the block before setting fields, so call it before any change to the config. */
static inline void WDF_WORKITEM_CONFIG_INIT(PWDF_WORKITEM_CONFIG Config,
                                            PFN_WDF_WORKITEM EvtWorkItemFunc) {
    memset(Config, 0, sizeof(*Config));
    Config->Size = sizeof(WDF_WORKITEM_CONFIG);
    Config->EvtWorkItemFunc = EvtWorkItemFunc;
    /* Serialises the callback with the parent's other callbacks unless the caller resets this
       afterwards. */
    Config->AutomaticSerialization = TRUE;
}

WDFAPI NTSTATUS NTAPI WdfWorkItemCreate(PWDF_WORKITEM_CONFIG Config,
                                        PWDF_OBJECT_ATTRIBUTES Attributes, WDFWORKITEM* WorkItem);
WDFAPI void NTAPI WdfWorkItemEnqueue(WDFWORKITEM WorkItem);
WDFAPI WDFOBJECT NTAPI WdfWorkItemGetParentObject(WDFWORKITEM WorkItem);
/* Waits for queued work, so calling it from the item's own callback would deadlock. */
WDFAPI void NTAPI WdfWorkItemFlush(WDFWORKITEM WorkItem);

VELM_EXTERN_C_END

/* Framework interrupts: service routine, DPC, synchronisation, enable and disable. */
#pragma once

#include "wdfdevice.h"

/* Connects a device interrupt to driver code in two stages: the service routine runs first at
   device IRQL and queues the DPC with WdfInterruptQueueDpcForIsr, and the DPC does the longer work
   at a lower IRQL. Data shared with the service routine is reached under the interrupt's lock,
   through WdfInterruptSynchronize or the acquire and release pair. */
VELM_EXTERN_C_BEGIN

typedef BOOLEAN(NTAPI EVT_WDF_INTERRUPT_ISR)(WDFINTERRUPT Interrupt, ULONG MessageID);
/* The service routine returns TRUE only if its own device raised the interrupt; FALSE lets the
   other drivers on a shared line be asked. */
typedef EVT_WDF_INTERRUPT_ISR* PFN_WDF_INTERRUPT_ISR;
typedef void(NTAPI EVT_WDF_INTERRUPT_DPC)(WDFINTERRUPT Interrupt, WDFOBJECT AssociatedObject);
typedef EVT_WDF_INTERRUPT_DPC* PFN_WDF_INTERRUPT_DPC;
typedef NTSTATUS(NTAPI EVT_WDF_INTERRUPT_ENABLE)(WDFINTERRUPT Interrupt,
                                                 WDFDEVICE AssociatedDevice);
typedef EVT_WDF_INTERRUPT_ENABLE* PFN_WDF_INTERRUPT_ENABLE;
typedef NTSTATUS(NTAPI EVT_WDF_INTERRUPT_DISABLE)(WDFINTERRUPT Interrupt,
                                                  WDFDEVICE AssociatedDevice);
typedef EVT_WDF_INTERRUPT_DISABLE* PFN_WDF_INTERRUPT_DISABLE;
typedef BOOLEAN(NTAPI EVT_WDF_INTERRUPT_SYNCHRONIZE)(WDFINTERRUPT Interrupt, WDFCONTEXT Context);
typedef EVT_WDF_INTERRUPT_SYNCHRONIZE* PFN_WDF_INTERRUPT_SYNCHRONIZE;

typedef struct _WDF_INTERRUPT_CONFIG {
    ULONG Size;
    /* NULL after init, which leaves the framework to supply a lock. Setting it lets several
       interrupts share one lock. */
    WDFSPINLOCK SpinLock;
    WDF_TRI_STATE ShareVector;
    BOOLEAN FloatingSave;
    /* FALSE after init. TRUE serialises the DPC with the other callbacks of the parent object. */
    BOOLEAN AutomaticSerialization;
    PFN_WDF_INTERRUPT_ISR EvtInterruptIsr;
    PFN_WDF_INTERRUPT_DPC EvtInterruptDpc;
    PFN_WDF_INTERRUPT_ENABLE EvtInterruptEnable;
    PFN_WDF_INTERRUPT_DISABLE EvtInterruptDisable;
} WDF_INTERRUPT_CONFIG, *PWDF_INTERRUPT_CONFIG;

static inline void WDF_INTERRUPT_CONFIG_INIT(PWDF_INTERRUPT_CONFIG Configuration,
                                             PFN_WDF_INTERRUPT_ISR EvtInterruptIsr,
                                             PFN_WDF_INTERRUPT_DPC EvtInterruptDpc) {
    memset(Configuration, 0, sizeof(*Configuration));
    Configuration->Size = sizeof(WDF_INTERRUPT_CONFIG);
    /* Has to follow the clear, because zero in the framework's tri-state is WdfFalse, which would
       refuse sharing instead of leaving the choice to the framework. */
    Configuration->ShareVector = WdfUseDefault;
    Configuration->EvtInterruptIsr = EvtInterruptIsr;
    Configuration->EvtInterruptDpc = EvtInterruptDpc;
}

WDFAPI NTSTATUS NTAPI WdfInterruptCreate(WDFDEVICE Device, PWDF_INTERRUPT_CONFIG Configuration,
                                         PWDF_OBJECT_ATTRIBUTES Attributes,
                                         WDFINTERRUPT* Interrupt);
/* FALSE when the DPC was already queued. */
WDFAPI BOOLEAN NTAPI WdfInterruptQueueDpcForIsr(WDFINTERRUPT Interrupt);
/* Runs Callback with the interrupt lock held, so the service routine cannot interleave with it,
   and hands back the callback's own BOOLEAN. */
WDFAPI BOOLEAN NTAPI WdfInterruptSynchronize(WDFINTERRUPT Interrupt,
                                             PFN_WDF_INTERRUPT_SYNCHRONIZE Callback,
                                             WDFCONTEXT Context);
/* Code between this and the release runs at device IRQL, so it must be short, must not wait and
   must not touch paged memory. */
WDFAPI void NTAPI WdfInterruptAcquireLock(WDFINTERRUPT Interrupt);
WDFAPI void NTAPI WdfInterruptReleaseLock(WDFINTERRUPT Interrupt);
WDFAPI WDFDEVICE NTAPI WdfInterruptGetDevice(WDFINTERRUPT Interrupt);

VELM_EXTERN_C_END

/* Framework timers. */
#pragma once

#include "wdftypes.h"

VELM_EXTERN_C_BEGIN

typedef void(NTAPI EVT_WDF_TIMER)(WDFTIMER Timer);
typedef EVT_WDF_TIMER* PFN_WDF_TIMER;

typedef struct _WDF_TIMER_CONFIG {
    ULONG Size;
    PFN_WDF_TIMER EvtTimerFunc;
    LONG Period;
    BOOLEAN AutomaticSerialization;
    ULONG TolerableDelay;
} WDF_TIMER_CONFIG, *PWDF_TIMER_CONFIG;

static inline void WDF_TIMER_CONFIG_INIT(PWDF_TIMER_CONFIG Config, PFN_WDF_TIMER EvtTimerFunc) {
    memset(Config, 0, sizeof(*Config));
    Config->Size = sizeof(WDF_TIMER_CONFIG);
    Config->EvtTimerFunc = EvtTimerFunc;
    Config->AutomaticSerialization = TRUE;
}
static inline void WDF_TIMER_CONFIG_INIT_PERIODIC(PWDF_TIMER_CONFIG Config,
                                                  PFN_WDF_TIMER EvtTimerFunc, LONG Period) {
    WDF_TIMER_CONFIG_INIT(Config, EvtTimerFunc);
    Config->Period = Period;
}

/* The parent (device or queue) is required. */
WDFAPI NTSTATUS NTAPI WdfTimerCreate(PWDF_TIMER_CONFIG Config, PWDF_OBJECT_ATTRIBUTES Attributes,
                                     WDFTIMER* Timer);
/* DueTime: negative relative, in 100 ns units. TRUE when the timer was already queued. */
WDFAPI BOOLEAN NTAPI WdfTimerStart(WDFTIMER Timer, LONGLONG DueTime);
/* TRUE when the timer was queued; Wait also waits for a running callback (passive level). */
WDFAPI BOOLEAN NTAPI WdfTimerStop(WDFTIMER Timer, BOOLEAN Wait);
WDFAPI WDFOBJECT NTAPI WdfTimerGetParentObject(WDFTIMER Timer);

VELM_EXTERN_C_END

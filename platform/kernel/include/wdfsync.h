/* Framework spin locks and wait locks. */
#pragma once

#include "wdftypes.h"

VELM_EXTERN_C_BEGIN

WDFAPI NTSTATUS NTAPI WdfSpinLockCreate(PWDF_OBJECT_ATTRIBUTES SpinLockAttributes,
                                        WDFSPINLOCK* SpinLock);
WDFAPI void NTAPI WdfSpinLockAcquire(WDFSPINLOCK SpinLock);
WDFAPI void NTAPI WdfSpinLockRelease(WDFSPINLOCK SpinLock);
WDFAPI NTSTATUS NTAPI WdfWaitLockCreate(PWDF_OBJECT_ATTRIBUTES LockAttributes, WDFWAITLOCK* Lock);
/* Timeout NULL waits forever; STATUS_TIMEOUT when it ran out. */
WDFAPI NTSTATUS NTAPI WdfWaitLockAcquire(WDFWAITLOCK Lock, PLONGLONG Timeout);
WDFAPI void NTAPI WdfWaitLockRelease(WDFWAITLOCK Lock);

VELM_EXTERN_C_END

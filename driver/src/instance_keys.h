// Instance keys: a driver-wide counter, each key bound to the handle that obtained it.
#pragma once

#include "device_context.h"

void Velm_StartKeyCounter(ULONG start);
// The next key; 0 and 0xFFFFFFFF are never handed out.
ULONG Velm_NewInstanceKey(void);

// Gives a handle its key table (every handle has one).
NTSTATUS Velm_InitHandleKeys(WDFFILEOBJECT file);
// FALSE when the handle's table is full.
BOOLEAN Velm_HandleHasRoom(WDFREQUEST request);
void Velm_BindKey(WDFREQUEST request, ULONG key);
// The key was obtained on the request's handle.
BOOLEAN Velm_KeyBound(WDFREQUEST request, ULONG key);
// One of the keys obtained on the request's handle is `owner` (non-zero).
BOOLEAN Velm_HandleOwns(WDFREQUEST request, ULONG owner);

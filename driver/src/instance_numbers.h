// Instance numbers name the devices ("\Device\VELM_%02d", "velm_main_%02d"): each new device
// takes the lowest number no existing device object holds, so a board that leaves and returns
// gets its names back once its old device object is gone.
#pragma once

#include <ntddk.h>

constexpr ULONG VELM_MAX_INSTANCES = 100; // two decimal digits
constexpr ULONG VELM_NO_INSTANCE = 0xFFFFFFFF;

ULONG Velm_AcquireInstanceNumber(void);
void Velm_ReleaseInstanceNumber(ULONG number);

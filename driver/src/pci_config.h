// The card's PCI configuration space, read through the device stack.
#pragma once

#include <ntddk.h>

// Reads the first 256 bytes of configuration space into `buffer`.
NTSTATUS Velm_ReadWritePCIConf(PDEVICE_OBJECT deviceObject, PVOID buffer);

// The device's life: driver load, device add, hardware preparation and the card's bring-up,
// power transitions with the queues' stop and resume, and the card's interrupt.
#pragma once

#include "device_context.h"

// ---- load and device add ---------------------------------------------------------------------
EVT_WDF_DRIVER_DEVICE_ADD VelmEvtDeviceAdd;

// Instance numbers name the devices ("\Device\VELM_%02d", "velm_main_%02d"): each new device
// takes the lowest number no existing device object holds, so a board that leaves and returns
// gets its names back once its old device object is gone.
constexpr ULONG VELM_MAX_INSTANCES = 100; // two decimal digits
constexpr ULONG VELM_NO_INSTANCE = 0xFFFFFFFF;

ULONG Velm_AcquireInstanceNumber(void);
void Velm_ReleaseInstanceNumber(ULONG number);

// The card's PCI configuration space, read through the device stack: the first 256 bytes into
// `buffer`.
NTSTATUS Velm_ReadWritePCIConf(PDEVICE_OBJECT deviceObject, PVOID buffer);

// ---- hardware --------------------------------------------------------------------------------
// Hardware preparation and release: the card's register windows and its bring-up.
EVT_WDF_DEVICE_PREPARE_HARDWARE VelmEvtPrepareHardware;
EVT_WDF_DEVICE_RELEASE_HARDWARE VelmEvtReleaseHardware;

// The card's bring-up: bus test of each window, lookup-table copies, FPGA identity, slot.
BOOLEAN Card_Init(PVELM_DEVICE_CONTEXT ctx);

// ---- power -----------------------------------------------------------------------------------
EVT_WDF_DEVICE_D0_ENTRY VelmEvtDeviceD0Entry;
EVT_WDF_DEVICE_D0_EXIT VelmEvtDeviceD0Exit;
EVT_WDF_DEVICE_SURPRISE_REMOVAL VelmEvtDeviceSurpriseRemoval;
EVT_WDF_IO_QUEUE_IO_STOP VelmMAIN_EvtIoStop;
EVT_WDF_IO_QUEUE_IO_RESUME VelmMAIN_EvtIoResume;

// ---- interrupt -------------------------------------------------------------------------------
// The service routine and the DPC; the parts' interrupt and DPC steps are in their faces, the
// DPC flag word in the device context.
EVT_WDF_INTERRUPT_ISR VelmIsr;
EVT_WDF_INTERRUPT_DPC VelmDpc;

EVT_WDF_INTERRUPT_ENABLE VelmEvtInterruptEnable;
EVT_WDF_INTERRUPT_DISABLE VelmEvtInterruptDisable;
// Writes the channel's interrupt mask: its enables, or 0.
BOOLEAN Card_EnableInterrupts(PVELM_DEVICE_CONTEXT ctx, unsigned channel, BOOLEAN enable);

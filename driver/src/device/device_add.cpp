// Device add: names the device, publishes its interfaces, creates its queues and interrupt, and
// reads the card's PCI identity.
#include "device.h"

#include "requests/requests.h"
#include "dma/dma.h"
#include "log/log.h"
#include "sdi/sdi.h"
#include "uart/uart.h"

#include <ntstrsafe.h>

namespace {

// Counts characters, not bytes. The longest name, \DosDevices\VELM_ with two digits, takes 19 of
// them.
constexpr size_t kNameChars = 32;

// Each UNICODE_STRING points into a buffer of the same struct, so a copied struct would still
// refer to the original's buffers. It is therefore passed by reference and must outlive the calls
// that use the names.
struct DeviceNames {
    WCHAR deviceBuffer[kNameChars], linkBuffer[kNameChars], mainBuffer[kNameChars],
        uartBuffer[kNameChars];
    UNICODE_STRING device, link, mainReference, uartReference;
};

// Returns the status unchanged, so a framework call can be wrapped in place and its result still
// tested by the caller.
NTSTATUS logged(NTSTATUS status, PCSTR call) {
    if (!NT_SUCCESS(status))
        TalKM_LogOutput(LOG_ERR, "%s failed, status=0x%08X\r\n", call, (ULONG)status);
    return status;
}

NTSTATUS format_name(UNICODE_STRING* name, PWCHAR buffer, PCWSTR format, ULONG number) {
    // The maximum length is in bytes, 64 for 32 characters. With it set, the formatting call fails
    // on a name that is too long instead of writing past the buffer.
    RtlInitEmptyUnicodeString(name, buffer, kNameChars * sizeof(WCHAR));
    return RtlUnicodeStringPrintf(name, format, (int)number);
}

// Formats one instance number into all four names and stops at the first failure. Number 7 gives
// \Device\VELM_07, \DosDevices\VELM_07, velm_main_07 and velm_uart_07.
NTSTATUS format_names(DeviceNames* n, ULONG number) {
    NTSTATUS status = format_name(&n->device, n->deviceBuffer, u"\\Device\\VELM_%02d", number);
    if (NT_SUCCESS(status))
        status = format_name(&n->link, n->linkBuffer, u"\\DosDevices\\VELM_%02d", number);
    if (NT_SUCCESS(status))
        status = format_name(&n->mainReference, n->mainBuffer, u"velm_main_%02d", number);
    if (NT_SUCCESS(status))
        status = format_name(&n->uartReference, n->uartBuffer, u"velm_uart_%02d", number);
    return logged(status, "RtlUnicodeStringPrintf");
}

void set_pnp_power_callbacks(PWDFDEVICE_INIT init) {
    WDF_PNPPOWER_EVENT_CALLBACKS callbacks;
    WDF_PNPPOWER_EVENT_CALLBACKS_INIT(&callbacks);
    callbacks.EvtDevicePrepareHardware = VelmEvtPrepareHardware;
    callbacks.EvtDeviceReleaseHardware = VelmEvtReleaseHardware;
    callbacks.EvtDeviceD0Entry = VelmEvtDeviceD0Entry;
    callbacks.EvtDeviceD0Exit = VelmEvtDeviceD0Exit;
    callbacks.EvtDeviceSurpriseRemoval = VelmEvtDeviceSurpriseRemoval;
    WdfDeviceInitSetPnpPowerEventCallbacks(init, &callbacks);
}

// File callbacks run at passive level without the device's synchronisation.
void set_file_object_config(PWDFDEVICE_INIT init) {
    WDF_FILEOBJECT_CONFIG config;
    WDF_FILEOBJECT_CONFIG_INIT(&config, VelmMAIN_EvtDeviceFileCreate, VelmMAIN_EvtDeviceFileClose,
                               WDF_NO_EVENT_CALLBACK);
    // Tells the framework not to use the file object's FsContext and FsContext2 fields for its own
    // bookkeeping.
    config.FileObjectClass = WdfFileObjectWdfCannotUseFsContexts;
    WDF_OBJECT_ATTRIBUTES attributes;
    WDF_OBJECT_ATTRIBUTES_INIT(&attributes);
    attributes.SynchronizationScope = WdfSynchronizationScopeNone;
    attributes.ExecutionLevel = WdfExecutionLevelPassive;
    WdfDeviceInitSetFileObjectConfig(init, &config, &attributes);
}

// Runs when the framework deletes the device object, including after a later step of the add has
// failed. That makes it the one place that returns the instance number of a device that was
// created.
void NTAPI VelmEvtDeviceContextCleanup(WDFOBJECT device) {
    PVELM_DEVICE_CONTEXT ctx = VelmGetDeviceContext(device);
    VelmCamEvents_ReleaseAll(ctx);
    Velm_ReleaseInstanceNumber(ctx->InstanceNumber);
}

NTSTATUS create_device(PWDFDEVICE_INIT* init, const DeviceNames& names, ULONG number,
                       PVELM_DEVICE_CONTEXT* out) {
    NTSTATUS status =
        logged(WdfDeviceInitAssignName(*init, &names.device), "WdfDeviceInitAssignName");
    if (!NT_SUCCESS(status))
        return status;
    WDF_OBJECT_ATTRIBUTES attributes;
    WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(&attributes, VELM_DEVICE_CONTEXT);
    // Queue callbacks of this device are serialised by one device lock; the file callbacks opt out
    // in their own attributes.
    attributes.SynchronizationScope = WdfSynchronizationScopeDevice;
    attributes.EvtCleanupCallback = VelmEvtDeviceContextCleanup;
    WDFDEVICE device;
    // On success the framework takes over the init structure and clears the caller's pointer,
    // which is why it is passed by address. Nothing may be set on it afterwards.
    status = logged(WdfDeviceCreate(init, &attributes, &device), "WdfDeviceCreate");
    if (!NT_SUCCESS(status))
        return status;
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(device);
    // Stored before any later step can fail, because the cleanup callback reads this field to
    // return the number.
    ctx->InstanceNumber = number;
    ctx->Device = device;
    ctx->DeviceObject = WdfDeviceWdmGetDeviceObject(device);
    ctx->PhysicalDeviceObject = WdfDeviceWdmGetPhysicalDevice(device);
    *out = ctx;
    return STATUS_SUCCESS;
}

// Both interfaces lead to the same device object. The reference string becomes part of the path a
// client opens, so an open through the main interface can be told from one through the UART
// interface by its file name.
NTSTATUS publish_names(PVELM_DEVICE_CONTEXT ctx, const DeviceNames& names) {
    NTSTATUS status = logged(
        WdfDeviceCreateDeviceInterface(ctx->Device, &GUID_DEVINTERFACE_VELM, &names.mainReference),
        "WdfDeviceCreateDeviceInterface");
    if (NT_SUCCESS(status))
        status = logged(WdfDeviceCreateDeviceInterface(ctx->Device, &GUID_DEVINTERFACE_VELM_UART,
                                                       &names.uartReference),
                        "WdfDeviceCreateDeviceInterface");
    if (NT_SUCCESS(status))
        status = logged(WdfDeviceCreateSymbolicLink(ctx->Device, &names.link),
                        "WdfDeviceCreateSymbolicLink");
    return status;
}

void set_pnp_capabilities(PVELM_DEVICE_CONTEXT ctx) {
    WDF_DEVICE_PNP_CAPABILITIES caps;
    WDF_DEVICE_PNP_CAPABILITIES_INIT(&caps);
    caps.Removable = WdfTrue;
    // Together with Removable, this declares a card that can be taken out but should be stopped
    // through Windows first.
    caps.SurpriseRemovalOK = WdfFalse;
    WdfDeviceSetPnpCapabilities(ctx->Device, &caps);
}

// The queue member points at the context field that receives the new handle. A NULL handler leaves
// that request type without a callback on the queue.
struct QueueSpec {
    WDFQUEUE* queue;
    WDF_IO_QUEUE_DISPATCH_TYPE dispatch;
    BOOLEAN isDefault;
    PFN_WDF_IO_QUEUE_IO_DEVICE_CONTROL deviceControl;
    PFN_WDF_IO_QUEUE_IO_READ read;
    PFN_WDF_IO_QUEUE_IO_WRITE write;
};

NTSTATUS create_queue(PVELM_DEVICE_CONTEXT ctx, const QueueSpec& spec) {
    WDF_IO_QUEUE_CONFIG config;
    if (spec.isDefault) {
        // The default queue receives requests that are not routed elsewhere; the other queues get
        // only what is directed to them.
        WDF_IO_QUEUE_CONFIG_INIT_DEFAULT_QUEUE(&config, spec.dispatch);
        config.EvtIoCanceledOnQueue = VelmMAIN_EvtIoCanceledOnQueue;
    } else {
        WDF_IO_QUEUE_CONFIG_INIT(&config, spec.dispatch);
    }
    // Without this the framework would complete zero-length reads and writes itself, and the
    // handlers would not see them.
    config.AllowZeroLengthRequests = TRUE;
    config.EvtIoDeviceControl = spec.deviceControl;
    config.EvtIoRead = spec.read;
    config.EvtIoWrite = spec.write;
    config.EvtIoStop = VelmMAIN_EvtIoStop;
    config.EvtIoResume = VelmMAIN_EvtIoResume;
    return logged(WdfIoQueueCreate(ctx->Device, &config, WDF_NO_OBJECT_ATTRIBUTES, spec.queue),
                  "WdfIoQueueCreate");
}

NTSTATUS create_queues(PVELM_DEVICE_CONTEXT ctx) {
    const auto sequential = WdfIoQueueDispatchSequential;
    // The main queue is parallel, so one pending request does not hold back the next. Each
    // sequential queue hands out a request only when the previous one has been completed or passed
    // on. The DMA and I2C queues come in pairs, so work pending in DmaQueue[0] does not block
    // DmaQueue[1].
    const QueueSpec specs[] = {
        {&ctx->MainQueue, WdfIoQueueDispatchParallel, TRUE, VelmMAIN_EvtDeviceControl,
         VelmMAIN_EvtIoRead, VelmMAIN_IoWrite},
        {&ctx->UartRxQueue, sequential, FALSE, VelmUART_EvtIoDeviceControl, VelmUART_EvtIoRead,
         NULL},
        {&ctx->UartTxQueue, sequential, FALSE, VelmUART_EvtIoDeviceControl, NULL,
         VelmUART_EvtIoWrite},
        {&ctx->DmaQueue[0], sequential, FALSE, VelmDMA_EvtDeviceControl, NULL, NULL},
        {&ctx->DmaQueue[1], sequential, FALSE, VelmDMA_EvtDeviceControl, NULL, NULL},
        {&ctx->I2cQueue[0], sequential, FALSE, VelmI2C_EvtDeviceControl, NULL, NULL},
        {&ctx->I2cQueue[1], sequential, FALSE, VelmI2C_EvtDeviceControl, NULL, NULL},
    };
    for (const auto& spec : specs) {
        NTSTATUS status = create_queue(ctx, spec);
        if (!NT_SUCCESS(status))
            return status;
    }
    return STATUS_SUCCESS;
}

NTSTATUS create_interrupt(PVELM_DEVICE_CONTEXT ctx) {
    WDF_INTERRUPT_CONFIG config;
    WDF_INTERRUPT_CONFIG_INIT(&config, VelmIsr, VelmDpc);
    config.EvtInterruptEnable = VelmEvtInterruptEnable;
    config.EvtInterruptDisable = VelmEvtInterruptDisable;
    // Runs the DPC under the same device lock as the queue callbacks, so they do not overlap. The
    // service routine is not covered by that lock and needs the interrupt lock for what it shares.
    config.AutomaticSerialization = TRUE;
    return logged(
        WdfInterruptCreate(ctx->Device, &config, WDF_NO_OBJECT_ATTRIBUTES, &ctx->Interrupt),
        "WdfInterruptCreate");
}

NTSTATUS set_idle_policy(PVELM_DEVICE_CONTEXT ctx) {
    WDF_DEVICE_POWER_POLICY_IDLE_SETTINGS idle;
    // The device may be powered down when idle while the system runs, but it cannot wake itself by
    // a signal of its own; new I/O brings it back.
    WDF_DEVICE_POWER_POLICY_IDLE_SETTINGS_INIT(&idle, IdleCannotWakeFromS0);
    return logged(WdfDeviceAssignS0IdleSettings(ctx->Device, &idle),
                  "WdfDeviceAssignS0IdleSettings");
}

void read_pci_identity(PVELM_DEVICE_CONTEXT ctx) {
    PCI_COMMON_CONFIG config;
    // Zeroed first because the status of the read is not examined: if nothing is written, the IDs
    // are 0 and not leftover stack contents.
    RtlZeroMemory(&config, sizeof(config));
    Velm_ReadWritePCIConf(ctx->DeviceObject, &config);
    TalKM_LogOutput(LOG_INF, "VEN=%04x, DEV=%04x\r\n", config.Header.VendorID,
                    config.Header.DeviceID);
    ctx->PciDeviceId = config.Header.DeviceID;
    // A device ID that matches neither constant leaves UartPresent as it was, which is FALSE in a
    // new, zero-filled context. Hardware preparation later uses the flag to decide whether to
    // create the serial child.
    if (config.Header.DeviceID == VELM_PCI_DEVICE_ID_NO_UART) {
        ctx->UartPresent = FALSE;
        TalKM_LogOutput(LOG_INF, "RS232/485 not supported\r\n");
    } else if (config.Header.DeviceID == VELM_PCI_DEVICE_ID_UART) {
        ctx->UartPresent = TRUE;
        TalKM_LogOutput(LOG_INF, "RS232/485 supported\r\n");
    }
}

NTSTATUS add_device(PWDFDEVICE_INIT init, ULONG number, BOOLEAN* created) {
    DeviceNames names;
    NTSTATUS status = format_names(&names, number);
    if (!NT_SUCCESS(status))
        return status;
    // These three settings go on the init structure and so must come before create_device, which
    // uses it up.
    set_pnp_power_callbacks(init);
    set_file_object_config(init);
    WdfDeviceInitSetIoInCallerContextCallback(init, VelmEvtIoInCallerContext);
    PVELM_DEVICE_CONTEXT ctx = NULL;
    status = create_device(&init, names, number, &ctx);
    if (!NT_SUCCESS(status))
        return status;
    *created = TRUE; // from here the device's cleanup gives the number back
    status = publish_names(ctx, names);
    // Each step runs only if the one before succeeded. A failure here needs no undoing, since the
    // interfaces, queues and interrupt belong to the device object and go with it.
    if (NT_SUCCESS(status)) {
        set_pnp_capabilities(ctx);
        status = create_queues(ctx);
    }
    if (NT_SUCCESS(status))
        status = create_interrupt(ctx);
    if (NT_SUCCESS(status))
        status = set_idle_policy(ctx);
    if (NT_SUCCESS(status))
        read_pci_identity(ctx);
    return status;
}

} // namespace

NTSTATUS VelmEvtDeviceAdd(WDFDRIVER, PWDFDEVICE_INIT init) {
    VELM_LOG_SCOPE(LOG_INF);
    ULONG number = Velm_AcquireInstanceNumber();
    // The status returned when all instance numbers are taken and no device is attempted.
    NTSTATUS status = STATUS_INSUFFICIENT_RESOURCES;
    if (number != VELM_NO_INSTANCE) {
        BOOLEAN created = FALSE;
        status = add_device(init, number, &created);
        // Returns the number only when no device object came into being. Once one exists its
        // cleanup does this, and a second release could free a number already given to another
        // card.
        if (!NT_SUCCESS(status) && !created)
            Velm_ReleaseInstanceNumber(number);
    }
    return trace.leave(status);
}

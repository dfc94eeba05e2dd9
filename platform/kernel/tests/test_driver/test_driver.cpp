// A small driver for the kernel layer's tests: buffered echo, direct fill, and a request that
// stays pending until it is cancelled or released.
#include "test_driver.h"

#include "ntstrsafe.h"
#include "wdf.h"

struct TEST_CONTEXT {
    WDFREQUEST held;
};
WDF_DECLARE_CONTEXT_TYPE_WITH_NAME(TEST_CONTEXT, TestContext)

extern "C" DRIVER_INITIALIZE DriverEntry;

namespace {

void NTAPI HeldCancel(WDFREQUEST request) {
    auto* ctx = TestContext(WdfIoQueueGetDevice(WdfRequestGetIoQueue(request)));
    if (ctx->held == request)
        ctx->held = nullptr;
    WdfRequestComplete(request, STATUS_CANCELLED);
}

void NTAPI DeviceControl(WDFQUEUE queue, WDFREQUEST request, size_t, size_t, ULONG code) {
    auto* ctx = TestContext(WdfIoQueueGetDevice(queue));
    PVOID in = nullptr, out = nullptr;
    size_t out_length = 0;
    switch (code) {
    case IOCTL_TEST_ECHO: {
        NTSTATUS status = WdfRequestRetrieveInputBuffer(request, 4, &in, nullptr);
        if (NT_SUCCESS(status))
            status = WdfRequestRetrieveOutputBuffer(request, 8, &out, nullptr);
        if (!NT_SUCCESS(status))
            return WdfRequestComplete(request, status);
        ULONG value = *(ULONG*)in;
        ((ULONG*)out)[0] = value + 1; // overwrites the input: one system buffer
        ((ULONG*)out)[1] = *(ULONG*)in;
        return WdfRequestCompleteWithInformation(request, STATUS_SUCCESS, 8);
    }
    case IOCTL_TEST_FILL: {
        PMDL mdl;
        NTSTATUS status = WdfRequestRetrieveOutputWdmMdl(request, &mdl);
        if (!NT_SUCCESS(status))
            return WdfRequestComplete(request, status);
        out = MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority);
        out_length = MmGetMdlByteCount(mdl);
        memset(out, 0xAB, out_length);
        return WdfRequestCompleteWithInformation(request, STATUS_SUCCESS, out_length);
    }
    case IOCTL_TEST_HOLD:
        if (ctx->held)
            return WdfRequestComplete(request, STATUS_DEVICE_BUSY);
        if (WdfRequestMarkCancelableEx(request, HeldCancel) == STATUS_CANCELLED)
            return WdfRequestComplete(request, STATUS_CANCELLED);
        ctx->held = request;
        return;
    case IOCTL_TEST_RELEASE: {
        WDFREQUEST held = ctx->held;
        if (held && NT_SUCCESS(WdfRequestUnmarkCancelable(held))) {
            ctx->held = nullptr;
            WdfRequestCompleteWithInformation(held, STATUS_SUCCESS, 0);
        }
        return WdfRequestComplete(request, STATUS_SUCCESS);
    }
    default:
        return WdfRequestComplete(request, STATUS_INVALID_DEVICE_REQUEST);
    }
}

NTSTATUS NTAPI DeviceAdd(WDFDRIVER, PWDFDEVICE_INIT init) {
    DECLARE_CONST_UNICODE_STRING(name, u"\\Device\\VTEST_00");
    DECLARE_CONST_UNICODE_STRING(link, u"\\DosDevices\\VTEST_00");
    DECLARE_CONST_UNICODE_STRING(reference, u"vtest_00");
    NTSTATUS status = WdfDeviceInitAssignName(init, &name);
    if (!NT_SUCCESS(status))
        return status;
    WDF_OBJECT_ATTRIBUTES attributes;
    WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(&attributes, TEST_CONTEXT);
    attributes.SynchronizationScope = WdfSynchronizationScopeDevice;
    WDFDEVICE device;
    status = WdfDeviceCreate(&init, &attributes, &device);
    if (!NT_SUCCESS(status))
        return status;
    status = WdfDeviceCreateDeviceInterface(device, &GUID_DEVINTERFACE_VTEST, &reference);
    if (NT_SUCCESS(status))
        status = WdfDeviceCreateSymbolicLink(device, &link);
    if (!NT_SUCCESS(status))
        return status;
    WDF_IO_QUEUE_CONFIG config;
    WDF_IO_QUEUE_CONFIG_INIT_DEFAULT_QUEUE(&config, WdfIoQueueDispatchParallel);
    config.EvtIoDeviceControl = DeviceControl;
    return WdfIoQueueCreate(device, &config, WDF_NO_OBJECT_ATTRIBUTES, nullptr);
}

} // namespace

extern "C" NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver_object, PUNICODE_STRING registry) {
    WDF_DRIVER_CONFIG config;
    WDF_DRIVER_CONFIG_INIT(&config, DeviceAdd);
    return WdfDriverCreate(driver_object, registry, WDF_NO_OBJECT_ATTRIBUTES, &config, nullptr);
}

// The serial child device of a card with the UART: a static child with hardware id
// "VELMKD\Serial" and serial number 11, created once while the card is prepared.
#include "log/log.h"
#include "serial_port.h"
#include "uart.h"

#include <ntstrsafe.h>

namespace {

// Creates, finds and retires one static child device below the card's own device. The child is
// recognised by the serial number in its context, which find_child compares, so both public
// functions work without a stored handle. VelmSerial_EnsureChild creates the child only if the
// search finds none, and VelmSerial_MarkChildMissing reports the found one as gone.
constexpr ULONG kSerialNumber = 11;
constexpr DEVICE_TYPE kBusExtender = 0x2A;

// Framework context attached to the child; it exists to let find_child tell this child from
// others.
typedef struct _PDO_DEVICE_DATA {
    ULONG SerialNumber;
} PDO_DEVICE_DATA, *PPDO_DEVICE_DATA;

WDF_DECLARE_CONTEXT_TYPE_WITH_NAME(PDO_DEVICE_DATA, VelmGetPdoData)

WDFDEVICE find_child(PVELM_DEVICE_CONTEXT ctx) {
    WDFDEVICE found = NULL;
    // The child list must stay locked while it is walked. The loop runs to its end instead of
    // returning on a match, so the unlock below is always reached.
    WdfFdoLockStaticChildListForIteration(ctx->Device);
    for (WDFDEVICE child = NULL;
         (child = WdfFdoRetrieveNextStaticChild(ctx->Device, child, WdfRetrievePresentChildren));) {
        PPDO_DEVICE_DATA data = VelmGetPdoData((WDFOBJECT)child);
        if (data && data->SerialNumber == kSerialNumber)
            found = child;
    }
    WdfFdoUnlockStaticChildListFromIteration(ctx->Device);
    return found;
}

// Fills in the identity needed before WdfDeviceCreate. Each step runs only if the previous ones
// succeeded, and the first failure is returned; init stays the caller's to free.
NTSTATUS describe(PWDFDEVICE_INIT init) {
    DECLARE_CONST_UNICODE_STRING(id, u"VELMKD\\Serial");
    // Room for eight characters; the number 11 prints as "11".
    WCHAR instanceBuffer[8];
    UNICODE_STRING instance;
    RtlInitEmptyUnicodeString(&instance, instanceBuffer, sizeof(instanceBuffer));
    WdfDeviceInitSetDeviceType(init, kBusExtender);
    NTSTATUS status = WdfPdoInitAssignDeviceID(init, &id);
    if (NT_SUCCESS(status))
        status = WdfPdoInitAddHardwareID(init, &id);
    if (NT_SUCCESS(status))
        status = WdfPdoInitAddCompatibleID(init, &id);
    if (NT_SUCCESS(status))
        status = RtlUnicodeStringPrintf(&instance, u"%02d", (int)kSerialNumber);
    if (NT_SUCCESS(status))
        status = WdfPdoInitAssignInstanceID(init, &instance);
    WdfPdoInitSetDefaultLocale(init, 0x409);
    return status;
}

void set_capabilities(WDFDEVICE child) {
    WDF_DEVICE_PNP_CAPABILITIES pnp;
    WDF_DEVICE_PNP_CAPABILITIES_INIT(&pnp);
    pnp.EjectSupported = WdfTrue;
    pnp.Removable = WdfTrue;
    pnp.SurpriseRemovalOK = WdfTrue;
    pnp.Address = kSerialNumber;
    pnp.UINumber = kSerialNumber;
    WdfDeviceSetPnpCapabilities(child, &pnp);
    WDF_DEVICE_POWER_CAPABILITIES power;
    WDF_DEVICE_POWER_CAPABILITIES_INIT(&power);
    power.DeviceD1 = WdfTrue;
    power.WakeFromD1 = WdfTrue;
    power.DeviceWake = PowerDeviceD1;
    power.DeviceState[PowerSystemWorking] = PowerDeviceD0;
    // The child can wake the system from D1, so S1 keeps it there; the deeper sleep states and
    // shutdown use D3.
    power.DeviceState[PowerSystemSleeping1] = PowerDeviceD1;
    for (int s = PowerSystemSleeping2; s <= PowerSystemShutdown; ++s)
        power.DeviceState[s] = PowerDeviceD3;
    WdfDeviceSetPowerCapabilities(child, &power);
}

// Ownership changes hands twice: init is freed here until WdfDeviceCreate succeeds and takes it
// over, and the child is deleted here until the parent's list accepts it.
NTSTATUS create_child(PVELM_DEVICE_CONTEXT ctx) {
    PWDFDEVICE_INIT init = WdfPdoInitAllocate(ctx->Device);
    if (!init)
        return STATUS_INSUFFICIENT_RESOURCES;
    NTSTATUS status = describe(init);
    if (!NT_SUCCESS(status)) {
        WdfDeviceInitFree(init);
        return status;
    }
    WDF_OBJECT_ATTRIBUTES attributes;
    WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(&attributes, PDO_DEVICE_DATA);
    WDFDEVICE child;
    status = WdfDeviceCreate(&init, &attributes, &child);
    if (!NT_SUCCESS(status)) {
        WdfDeviceInitFree(init);
        return status;
    }
    // Set before the child joins the list, since find_child would not recognise it without the
    // number.
    VelmGetPdoData((WDFOBJECT)child)->SerialNumber = kSerialNumber;
    set_capabilities(child);
    status = WdfFdoAddStaticChild(ctx->Device, child);
    if (!NT_SUCCESS(status))
        WdfObjectDelete((WDFOBJECT)child);
    return status;
}

} // namespace

// Safe to repeat while the child is present. A failure is only logged, so the caller goes on
// without a serial child.
void VelmSerial_EnsureChild(PVELM_DEVICE_CONTEXT ctx) {
    if (find_child(ctx))
        return;
    NTSTATUS status = create_child(ctx);
    if (!NT_SUCCESS(status))
        TalKM_LogOutput(LOG_ERR, "VelmEvtCreateSerialPdo failed, status=0x%08X\r\n", (ULONG)status);
}

// Does nothing when no present child is found.
void VelmSerial_MarkChildMissing(PVELM_DEVICE_CONTEXT ctx) {
    if (WDFDEVICE child = find_child(ctx))
        WdfPdoMarkMissing(child);
}

// The driver's entry and unload: the log starts first and is closed last, once for all cards.
#include "device.h"
#include "requests/requests.h"
#include "log/log.h"

namespace {

void NTAPI VelmEvtDriverUnload(WDFDRIVER) {
    // Buffered log text is flushed before the log it goes to is closed.
    TalKM_LogFlushMem();
    TalKM_LogClose();
}

} // namespace

extern "C" VELM_API NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driverObject,
                                               PUNICODE_STRING registryPath) {
    // Comes before the first log output, so that the options apply to it.
    Velm_LoadLogOptionsAtStart();
    // The start value is the low 32 bits of the driver object's address.
    Velm_StartKeyCounter((ULONG)(ULONG_PTR)driverObject);
    TalKM_LogOutput(LOG_INF, "Driver Version: %1i.%i.%i.%i\r\n", VELM_DRIVER_MAJOR,
                    VELM_DRIVER_MINOR, VELM_DRIVER_SUB_MINOR, VELM_DRIVER_BUILD);
    WDF_DRIVER_CONFIG config;
    WDF_DRIVER_CONFIG_INIT(&config, VelmEvtDeviceAdd);
    config.EvtDriverUnload = VelmEvtDriverUnload;
    NTSTATUS status =
        WdfDriverCreate(driverObject, registryPath, WDF_NO_OBJECT_ATTRIBUTES, &config, NULL);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "WdfDriverCreate failed, status=0x%08X\r\n", (ULONG)status);
        // The framework does not call the unload callback when its driver object was not created,
        // so the log has to be closed here.
        TalKM_LogClose();
    }
    return status;
}

// The framework driver object.
#include "pnp.h"

namespace velm::kernel {
namespace {
// Keeps one process-wide pointer to the current driver and turns that driver into a framework
// object. set_current_driver has to run before WdfDriverCreate, which accepts only the matching
// WDM object, copies the configuration and registry path, and registers the driver. The accessors
// then start from the handle or from the current pointer.
Driver* g_current_driver;
}

void set_current_driver(Driver* driver) {
    g_current_driver = driver;
}
Driver* current_driver() {
    return g_current_driver;
}

} // namespace velm::kernel

using namespace velm::kernel;

NTSTATUS NTAPI WdfDriverCreate(PDRIVER_OBJECT DriverObject, PCUNICODE_STRING RegistryPath,
                               PWDF_OBJECT_ATTRIBUTES DriverAttributes,
                               PWDF_DRIVER_CONFIG DriverConfig, WDFDRIVER* DriverHandle) {
    Driver* driver = current_driver();
    if (!driver || !DriverObject || !DriverConfig || driver->wdm != DriverObject)
        return STATUS_INVALID_PARAMETER;
    // A handle is present once registration has happened, so a second create is refused.
    if (driver->handle)
        return STATUS_OBJECT_NAME_COLLISION;
    driver->config = *DriverConfig;
    // Length counts bytes, hence the division.
    if (RegistryPath && RegistryPath->Buffer)
        driver->registry_path.assign(RegistryPath->Buffer, RegistryPath->Length / sizeof(WCHAR));
    // Shares ownership with the existing shared_ptr, which must already manage the driver.
    NTSTATUS status = register_object(
        std::static_pointer_cast<WdfObject>(driver->shared_from_this()), DriverAttributes, nullptr);
    if (NT_SUCCESS(status) && DriverHandle)
        *DriverHandle = (WDFDRIVER)(void*)driver->handle;
    return status;
}

PDRIVER_OBJECT NTAPI WdfDriverWdmGetDriverObject(WDFDRIVER DriverHandle) {
    auto* d = resolve_as<Driver>(DriverHandle, "WdfDriverWdmGetDriverObject");
    return d ? d->wdm : nullptr;
}

WDFDRIVER NTAPI WdfGetDriver(void) {
    Driver* d = current_driver();
    return d ? (WDFDRIVER)(void*)d->handle : nullptr;
}

PWSTR NTAPI WdfDriverGetRegistryPath(WDFDRIVER DriverHandle) {
    auto* d = resolve_as<Driver>(DriverHandle, "WdfDriverGetRegistryPath");
    return d ? d->registry_path.data() : nullptr;
}

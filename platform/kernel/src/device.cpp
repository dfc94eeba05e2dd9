// Framework devices: initialisation, creation, interfaces, links, capabilities and properties.
#include "checker.h"
#include "irql.h"
#include "object_namespace.h"
#include "pnp.h"
#include "wdf_device.h"

#include "velm/sim/bus.h"

#include <cstring>

namespace velm::kernel {

Device::Device() : WdfObject(WdfType::Device) {}
Device::~Device() = default;

// Ending the executor here, not in the destructor, lets queued work run while the device's other
// members still exist.
void Device::teardown() {
    dpc.reset(); // runs what is queued, then ends the thread
}

// The lock exists only for devices created with device synchronization scope. Without it the work
// runs at once on the calling thread, with no exclusion.
void Device::run_synchronized(const std::function<void()>& work) {
    if (sync)
        sync->run_locked(work);
    else
        work();
}

// With a lock, the work may run after this call returns. It is taken by value for that reason, and
// it must not capture references to the caller's locals.
void Device::run_synchronized_or_defer(std::function<void()> work) {
    if (sync)
        sync->run_or_defer(std::move(work));
    else
        work();
}

namespace {

Device* device_of(WDFDEVICE handle, const char* api) {
    return resolve_as<Device>(handle, api);
}

// Length is in bytes: 12 gives 6 characters. Null becomes empty text, which the callers below
// treat as having no name or no reference string.
std::u16string text_of(PCUNICODE_STRING s) {
    return s && s->Buffer ? std::u16string(s->Buffer, s->Length / sizeof(WCHAR)) : u"";
}

// The needed size is reported before the length check, so a caller can ask for it with a zero
// length. For a ULONG that call sets the result to 4 and returns STATUS_BUFFER_TOO_SMALL. A null
// buffer gets the same status whatever the length, and nothing is ever copied in part.
NTSTATUS copy_property(const void* data, ULONG size, ULONG length, PVOID buffer, PULONG result) {
    if (result)
        *result = size;
    if (length < size || !buffer)
        return STATUS_BUFFER_TOO_SMALL;
    memcpy(buffer, data, size);
    return STATUS_SUCCESS;
}

// Serves both the WDM and the framework query. A null node, as for a static child device, has no
// bus data to answer from. Text values include their terminator in the reported size.
NTSTATUS node_property(DeviceNode* node, DEVICE_REGISTRY_PROPERTY property, ULONG length,
                       PVOID buffer, PULONG result) {
    if (!node)
        return STATUS_INVALID_DEVICE_REQUEST;
    switch (property) {
    case DevicePropertyUINumber:
    case DevicePropertyAddress: {
        ULONG value = node->pci->slot();
        return copy_property(&value, sizeof(value), length, buffer, result);
    }
    case DevicePropertyLocationInformation: {
        std::string text = node->pci->location();
        // Widens one char at a time, which is right only for ASCII text. A two-character location
        // becomes three units with the terminator, so 6 bytes are reported.
        std::u16string wide(text.begin(), text.end());
        wide.push_back(0);
        return copy_property(wide.data(), (ULONG)(wide.size() * sizeof(WCHAR)), length, buffer,
                             result);
    }
    case DevicePropertyPhysicalDeviceObjectName: {
        // The terminator is appended to the string itself so that size() counts it.
        std::u16string name = node->pdo_name + u'\0';
        return copy_property(name.data(), (ULONG)(name.size() * sizeof(WCHAR)), length, buffer,
                             result);
    }
    case DevicePropertyBusNumber: {
        ULONG value = 0;
        return copy_property(&value, sizeof(value), length, buffer, result);
    }
    default:
        return STATUS_INVALID_PARAMETER;
    }
}

} // namespace

// Matches by address against the PDO embedded in each node. A device's own wdm object is a
// different address and finds nothing, as does any pointer while there is no PnP manager.
DeviceNode* node_of_pdo(PDEVICE_OBJECT pdo) {
    if (!pnp())
        return nullptr;
    for (auto& n : pnp()->nodes())
        if (&n->pdo == pdo)
            return n.get();
    return nullptr;
}

} // namespace velm::kernel

using namespace velm::kernel;

void NTAPI WdfDeviceInitSetPnpPowerEventCallbacks(PWDFDEVICE_INIT DeviceInit,
                                                  PWDF_PNPPOWER_EVENT_CALLBACKS Callbacks) {
    // The table is copied, so the driver may build it on its stack.
    if (DeviceInit && Callbacks)
        DeviceInit->pnp = *Callbacks;
}

void NTAPI WdfDeviceInitSetFileObjectConfig(PWDFDEVICE_INIT DeviceInit,
                                            PWDF_FILEOBJECT_CONFIG FileObjectConfig,
                                            PWDF_OBJECT_ATTRIBUTES FileObjectAttributes) {
    if (!DeviceInit || !FileObjectConfig)
        return;
    DeviceInit->file = *FileObjectConfig;
    if (FileObjectAttributes) {
        DeviceInit->file_attributes = *FileObjectAttributes;
        // Records that attributes were supplied, since the copied structure alone can't tell that
        // apart from none being given.
        DeviceInit->file_attributes_set = true;
    }
}

void NTAPI WdfDeviceInitSetIoInCallerContextCallback(PWDFDEVICE_INIT DeviceInit,
                                                     PFN_WDF_IO_IN_CALLER_CONTEXT Callback) {
    if (DeviceInit)
        DeviceInit->in_caller_context = Callback;
}

// The name takes effect in WdfDeviceCreate, so it has to be set before that call. A null name
// leaves the device unnamed: it gets no namespace entry of its own and WdfDeviceCreateSymbolicLink
// refuses it.
NTSTATUS NTAPI WdfDeviceInitAssignName(PWDFDEVICE_INIT DeviceInit, PCUNICODE_STRING DeviceName) {
    if (!DeviceInit)
        return STATUS_INVALID_PARAMETER;
    DeviceInit->name = text_of(DeviceName);
    return STATUS_SUCCESS;
}

void NTAPI WdfDeviceInitSetIoType(PWDFDEVICE_INIT DeviceInit, WDF_DEVICE_IO_TYPE IoType) {
    if (DeviceInit)
        DeviceInit->io_type = IoType;
}

// Exclusive opening is not recorded, so nothing later can read it from the init.
void NTAPI WdfDeviceInitSetExclusive(PWDFDEVICE_INIT, BOOLEAN) {}

void NTAPI WdfDeviceInitSetDeviceType(PWDFDEVICE_INIT DeviceInit, DEVICE_TYPE DeviceType) {
    if (DeviceInit)
        DeviceInit->device_type = DeviceType;
}

void NTAPI WdfDeviceInitSetCharacteristics(PWDFDEVICE_INIT, ULONG, BOOLEAN) {}
void NTAPI WdfDeviceInitSetPowerPageable(PWDFDEVICE_INIT) {}
void NTAPI WdfDeviceInitSetPowerNotPageable(PWDFDEVICE_INIT) {}

// Only child inits are released, because WdfPdoInitAllocate allocated them for the driver. Any
// other init is left alone. After a successful WdfDeviceCreate the driver's pointer is null, which
// makes this call do nothing.
void NTAPI WdfDeviceInitFree(PWDFDEVICE_INIT DeviceInit) {
    if (DeviceInit && DeviceInit->pdo)
        delete DeviceInit;
}

// Turns an init into a registered device. Registration comes before any name, node or child list
// refers to the device, so a failure there leaves nothing to undo. The driver's init pointer is
// cleared only on success; after a failure the driver still holds the init and must free it if it
// is a child init.
NTSTATUS NTAPI WdfDeviceCreate(PWDFDEVICE_INIT* DeviceInit, PWDF_OBJECT_ATTRIBUTES Attributes,
                               WDFDEVICE* DeviceHandle) {
    if (!DeviceInit || !*DeviceInit || !DeviceHandle)
        return STATUS_INVALID_PARAMETER;
    WDFDEVICE_INIT* init = *DeviceInit;
    auto device = std::make_shared<Device>();
    // The device keeps its own copy because a child init is deleted below, while the name, IDs and
    // pdo mark are read from the device later.
    device->init = *init;
    device->driver = current_driver();
    device->wdm.Type = 3;
    device->wdm.Size = sizeof(DEVICE_OBJECT);
    device->wdm.DriverObject = device->driver ? device->driver->wdm : nullptr;
    // Leads from a bare DEVICE_OBJECT back to the Device that contains it.
    device->wdm.DeviceExtension = device.get();
    device->wdm.DeviceType = init->device_type;
    device->wdm.StackSize = 2;
    // A child is registered under its parent device; a function device passes no parent of its
    // own.
    NTSTATUS status = register_object(device, Attributes, init->pdo ? init->parent : nullptr);
    if (!NT_SUCCESS(status))
        return status;
    bool device_scope =
        Attributes && Attributes->SynchronizationScope == WdfSynchronizationScopeDevice;
    bool passive = Attributes && Attributes->ExecutionLevel == WdfExecutionLevelPassive;
    // The execution level decides the IRQL of the lock: passive callbacks get PASSIVE_LEVEL, all
    // others DISPATCH_LEVEL. Without device scope sync stays null and run_synchronized calls
    // straight through.
    if (device_scope)
        device->sync = std::make_unique<SyncLock>(passive ? PASSIVE_LEVEL : DISPATCH_LEVEL);
    device->dpc = std::make_unique<Executor>();
    WDF_DEVICE_PNP_CAPABILITIES_INIT(&device->pnp_caps);
    if (!init->name.empty())
        namespace_add_device(init->name, device);
    // The two kinds part here. A child is listed on its parent and its init is deleted, while a
    // function device is tied to its bus node and its init is not deleted here. A child never gets
    // a node, which is why the node-based calls below refuse it.
    if (init->pdo) {
        // present_children and child_devices walk this list under the same lock.
        std::lock_guard guard(object_tree_lock());
        init->parent->static_children.push_back(device.get());
        delete init;
    } else if (init->node) {
        device->node = init->node;
        // The node shares ownership of the device, so the device lives at least as long as the
        // node refers to it.
        init->node->fdo = device;
        init->node->pdo.AttachedDevice = &device->wdm;
        // Interface links point at the PDO name, so that name must lead to this device even when
        // the driver gave it no name.
        namespace_add_device(init->node->pdo_name, device);
    }
    *DeviceInit = nullptr;
    *DeviceHandle = device->wdf();
    return STATUS_SUCCESS;
}

// Registers a link whose target is the PDO name, followed by a backslash and the reference string
// if there is one. With reference "ref" the target ends in "\ref"; without one it is the bare PDO
// name. The GUID and reference are kept with the link, as later calls find the interface by that
// pair. A child device has no node and gets STATUS_INVALID_DEVICE_REQUEST.
NTSTATUS NTAPI WdfDeviceCreateDeviceInterface(WDFDEVICE DeviceHandle, const GUID* Guid,
                                              PCUNICODE_STRING ReferenceString) {
    Device* device = device_of(DeviceHandle, "WdfDeviceCreateDeviceInterface");
    if (!device || !Guid)
        return STATUS_INVALID_PARAMETER;
    if (!device->node)
        return STATUS_INVALID_DEVICE_REQUEST;
    std::u16string reference = text_of(ReferenceString);
    std::u16string target = device->node->pdo_name;
    if (!reference.empty())
        target += u"\\" + reference;
    std::u16string link = interface_register(*Guid, device->node->instance_path, reference, target);
    device->interfaces.push_back({*Guid, reference, link});
    return STATUS_SUCCESS;
}

void NTAPI WdfDeviceSetDeviceInterfaceState(WDFDEVICE DeviceHandle, const GUID* Guid,
                                            PCUNICODE_STRING ReferenceString, BOOLEAN Enabled) {
    Device* device = device_of(DeviceHandle, "WdfDeviceSetDeviceInterfaceState");
    if (!device || !Guid)
        return;
    std::u16string reference = text_of(ReferenceString);
    // The walk doesn't stop at the first match, so every interface registered under the same GUID
    // and reference is switched.
    for (auto& i : device->interfaces) {
        if (i.guid != *Guid || i.reference != reference)
            continue;
        GUID g;
        std::u16string path;
        // Listeners are told only when interface_set_state returns true, with the GUID and path it
        // filled in.
        if (interface_set_state(i.link, Enabled != FALSE, &g, &path))
            velm::win32::notify_device_interface_change(g, path, Enabled != FALSE);
    }
}

NTSTATUS NTAPI WdfDeviceRetrieveDeviceInterfaceString(WDFDEVICE DeviceHandle, const GUID* Guid,
                                                      PCUNICODE_STRING ReferenceString,
                                                      WDFSTRING String);

NTSTATUS NTAPI WdfDeviceCreateSymbolicLink(WDFDEVICE DeviceHandle,
                                           PCUNICODE_STRING SymbolicLinkName) {
    Device* device = device_of(DeviceHandle, "WdfDeviceCreateSymbolicLink");
    if (!device || !SymbolicLinkName)
        return STATUS_INVALID_PARAMETER;
    // The link points at the device's own name, not at the PDO name, so an unnamed device has
    // nothing to link to.
    if (device->init.name.empty())
        return STATUS_INVALID_DEVICE_REQUEST;
    std::u16string link = text_of(SymbolicLinkName);
    NTSTATUS status = namespace_add_link(link, device->init.name);
    // Only links that entered the namespace are recorded on the device.
    if (NT_SUCCESS(status))
        device->links.push_back(link);
    return status;
}

// Replaces the whole structure, including the defaults set at creation. For a child, the Address
// given here is the one child_devices reports.
void NTAPI WdfDeviceSetPnpCapabilities(WDFDEVICE DeviceHandle,
                                       PWDF_DEVICE_PNP_CAPABILITIES PnpCapabilities) {
    Device* device = device_of(DeviceHandle, "WdfDeviceSetPnpCapabilities");
    if (device && PnpCapabilities)
        device->pnp_caps = *PnpCapabilities;
}

// The handle is still resolved, but the capabilities are not stored.
void NTAPI WdfDeviceSetPowerCapabilities(WDFDEVICE DeviceHandle, PWDF_DEVICE_POWER_CAPABILITIES) {
    device_of(DeviceHandle, "WdfDeviceSetPowerCapabilities");
}

// Checks the handle and the pointer, then accepts the settings without keeping them, so no idle
// behaviour follows from this call.
NTSTATUS NTAPI WdfDeviceAssignS0IdleSettings(WDFDEVICE DeviceHandle,
                                             PWDF_DEVICE_POWER_POLICY_IDLE_SETTINGS Settings) {
    if (!device_of(DeviceHandle, "WdfDeviceAssignS0IdleSettings") || !Settings)
        return STATUS_INVALID_PARAMETER;
    return STATUS_SUCCESS;
}

PDEVICE_OBJECT NTAPI WdfDeviceWdmGetDeviceObject(WDFDEVICE DeviceHandle) {
    Device* device = device_of(DeviceHandle, "WdfDeviceWdmGetDeviceObject");
    return device ? &device->wdm : nullptr;
}

PDEVICE_OBJECT NTAPI WdfDeviceWdmGetPhysicalDevice(WDFDEVICE DeviceHandle) {
    Device* device = device_of(DeviceHandle, "WdfDeviceWdmGetPhysicalDevice");
    if (!device)
        return nullptr;
    // A child has no node and stands as its own physical device. Other devices return the node's
    // PDO, the pointer that IoGetDeviceProperty can look up.
    return device->node ? &device->node->pdo : &device->wdm;
}

PDEVICE_OBJECT NTAPI WdfDeviceWdmGetAttachedDevice(WDFDEVICE DeviceHandle) {
    Device* device = device_of(DeviceHandle, "WdfDeviceWdmGetAttachedDevice");
    // Unlike the physical device query, this has no fallback: a child gets null because it is
    // attached to nothing.
    return device && device->node ? &device->node->pdo : nullptr;
}

WDFDRIVER NTAPI WdfDeviceGetDriver(WDFDEVICE DeviceHandle) {
    Device* device = device_of(DeviceHandle, "WdfDeviceGetDriver");
    return device && device->driver ? (WDFDRIVER)(void*)device->driver->handle : nullptr;
}

void NTAPI WdfDeviceSetAlignmentRequirement(WDFDEVICE DeviceHandle, ULONG AlignmentRequirement) {
    if (Device* device = device_of(DeviceHandle, "WdfDeviceSetAlignmentRequirement")) {
        // The value is held twice, for the framework getter and for code that reads the
        // DEVICE_OBJECT, and both must change together.
        device->alignment = AlignmentRequirement;
        device->wdm.AlignmentRequirement = AlignmentRequirement;
    }
}

ULONG NTAPI WdfDeviceGetAlignmentRequirement(WDFDEVICE DeviceHandle) {
    Device* device = device_of(DeviceHandle, "WdfDeviceGetAlignmentRequirement");
    return device ? device->alignment : 0;
}

// Takes the node's PDO, not the function device's own object; the latter matches no node and gives
// STATUS_INVALID_DEVICE_REQUEST. The framework query below starts from the handle and needs no
// such lookup.
NTSTATUS NTAPI IoGetDeviceProperty(PDEVICE_OBJECT DeviceObject,
                                   DEVICE_REGISTRY_PROPERTY DeviceProperty, ULONG BufferLength,
                                   PVOID PropertyBuffer, PULONG ResultLength) {
    check_irql_at_most(PASSIVE_LEVEL, "IoGetDeviceProperty");
    return node_property(node_of_pdo(DeviceObject), DeviceProperty, BufferLength, PropertyBuffer,
                         ResultLength);
}

NTSTATUS NTAPI WdfDeviceQueryProperty(WDFDEVICE DeviceHandle,
                                      DEVICE_REGISTRY_PROPERTY DeviceProperty, ULONG BufferLength,
                                      PVOID PropertyBuffer, PULONG ResultLength) {
    Device* device = device_of(DeviceHandle, "WdfDeviceQueryProperty");
    if (!device)
        return STATUS_INVALID_PARAMETER;
    return node_property(device->node, DeviceProperty, BufferLength, PropertyBuffer, ResultLength);
}

// Queries twice, first for the size and then for the data, with an allocation of exactly that size
// between them. For DevicePropertyAddress the first call reports 4, a 4-byte memory object is
// created and the second call fills it.
NTSTATUS NTAPI WdfDeviceAllocAndQueryProperty(WDFDEVICE DeviceHandle,
                                              DEVICE_REGISTRY_PROPERTY DeviceProperty,
                                              POOL_TYPE PoolType, PWDF_OBJECT_ATTRIBUTES Attributes,
                                              WDFMEMORY* PropertyMemory) {
    ULONG size = 0;
    NTSTATUS status = WdfDeviceQueryProperty(DeviceHandle, DeviceProperty, 0, nullptr, &size);
    // With a zero length and no buffer, STATUS_BUFFER_TOO_SMALL is the answer for a property that
    // exists. Any other status is a real failure, and no memory has been created yet.
    if (status != STATUS_BUFFER_TOO_SMALL)
        return status;
    PVOID buffer = nullptr;
    status = WdfMemoryCreate(Attributes, PoolType, 0, size, PropertyMemory, &buffer);
    if (!NT_SUCCESS(status))
        return status;
    return WdfDeviceQueryProperty(DeviceHandle, DeviceProperty, size, buffer, &size);
}

ULONG NTAPI WdfCmResourceListGetCount(WDFCMRESLIST List) {
    auto* list = resolve_as<ResourceList>(List, "WdfCmResourceListGetCount");
    return list ? (ULONG)list->descriptors.size() : 0;
}

// An index past the end gives null. The pointer refers to the list's own storage, so it must not
// be used after the list is gone or its descriptors have changed.
PCM_PARTIAL_RESOURCE_DESCRIPTOR NTAPI WdfCmResourceListGetDescriptor(WDFCMRESLIST List,
                                                                     ULONG Index) {
    auto* list = resolve_as<ResourceList>(List, "WdfCmResourceListGetDescriptor");
    if (!list || Index >= list->descriptors.size())
        return nullptr;
    return &list->descriptors[Index];
}

namespace velm::kernel {
void set_string(WDFSTRING handle, const std::u16string& text);
}

// Returns the link saved at registration, so it works whether or not the interface is enabled.
// Both the GUID and the reference string must match, and the first match is used.
NTSTATUS NTAPI WdfDeviceRetrieveDeviceInterfaceString(WDFDEVICE DeviceHandle, const GUID* Guid,
                                                      PCUNICODE_STRING ReferenceString,
                                                      WDFSTRING String) {
    Device* device = device_of(DeviceHandle, "WdfDeviceRetrieveDeviceInterfaceString");
    if (!device || !Guid || !String)
        return STATUS_INVALID_PARAMETER;
    std::u16string reference = text_of(ReferenceString);
    for (auto& i : device->interfaces)
        if (i.guid == *Guid && i.reference == reference) {
            set_string(String, i.link);
            return STATUS_SUCCESS;
        }
    return STATUS_OBJECT_NAME_NOT_FOUND;
}

// The IRP subset drivers build themselves (the PnP configuration-space read), symbolic links and
// the bus interface of the PCI bus driver.
#include "object_namespace.h"
#include "pnp.h"
#include "wdmguid.h"

#include "velm/sim/bus.h"

#include <cstdlib>

namespace velm::kernel {
DeviceNode* node_of_pdo(PDEVICE_OBJECT pdo);
}

using namespace velm::kernel;

namespace {

// Tries the pointer as a PDO first, then takes its DeviceExtension as the framework Device. That
// cast is unchecked, so the extension of any other device object passed in must be null or point
// to a Device.
DeviceNode* node_of_stack(PDEVICE_OBJECT device) {
    if (DeviceNode* n = node_of_pdo(device))
        return n;
    if (auto* d = static_cast<Device*>(device ? device->DeviceExtension : nullptr))
        return d->node;
    return nullptr;
}

// Returns the number of bytes read, 0 for another space or an offset past the 256 bytes of
// configuration space. `context` must be the DeviceNode, as WdfFdoQueryForInterface sets it.
ULONG NTAPI bus_get_data(PVOID context, ULONG space, PVOID buffer, ULONG offset, ULONG length) {
    auto* node = static_cast<DeviceNode*>(context);
    if (space != PCI_WHICHSPACE_CONFIG || offset >= 256)
        return 0;
    // Clips the read at the end of the space: offset 250 with length 16 reads 6 bytes. The offset
    // check above must come first, or the unsigned subtraction would wrap.
    ULONG n = std::min<ULONG>(length, 256 - offset);
    node->pci->read_config(offset, buffer, n);
    return n;
}

// Writes are dropped and reported as 0 bytes written.
ULONG NTAPI bus_set_data(PVOID, ULONG, PVOID, ULONG, ULONG) {
    return 0;
}
void NTAPI bus_reference(PVOID) {}

// Length is in bytes and the text needs no terminator; a null string or buffer gives empty text.
std::u16string text_of(PCUNICODE_STRING s) {
    return s && s->Buffer ? std::u16string(s->Buffer, s->Length / sizeof(WCHAR)) : u"";
}

} // namespace

// The caller owns the IRP until it passes it to IofCallDriver, which completes and frees it. The
// starting offset is not used.
PIRP NTAPI IoBuildSynchronousFsdRequest(ULONG MajorFunction, PDEVICE_OBJECT DeviceObject,
                                        PVOID Buffer, ULONG Length, PLARGE_INTEGER, PKEVENT Event,
                                        PIO_STATUS_BLOCK IoStatusBlock) {
    CHAR stack = DeviceObject ? (CHAR)std::max<int>(DeviceObject->StackSize, 2) : 2;
    // The stack locations follow the IRP in the same allocation, so one free releases both.
    size_t size = sizeof(IRP) + stack * sizeof(IO_STACK_LOCATION);
    auto* irp = static_cast<PIRP>(std::calloc(1, size));
    if (!irp)
        return nullptr;
    irp->Type = 6;
    irp->Size = (USHORT)size;
    irp->StackCount = stack;
    // Starts one past the last location. With a stack of 2, CurrentLocation is 3 and the pointer
    // is locations + 2; IofCallDriver steps them down to 2 and locations + 1, the slot filled in
    // below.
    irp->CurrentLocation = (CHAR)(stack + 1);
    auto* locations = reinterpret_cast<PIO_STACK_LOCATION>(irp + 1);
    irp->Tail.Overlay.CurrentStackLocation = locations + stack;
    irp->UserBuffer = Buffer;
    irp->UserIosb = IoStatusBlock;
    irp->UserEvent = Event;
    irp->RequestorMode = KernelMode;
    (locations + stack - 1)->MajorFunction = (UCHAR)MajorFunction;
    (locations + stack - 1)->Parameters.Read.Length = Length;
    return irp;
}

// Handles the request entirely within the call, so it does not return STATUS_PENDING unless the
// sender preset that status on a PnP request left untouched.
NTSTATUS NTAPI IofCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    Irp->CurrentLocation--;
    Irp->Tail.Overlay.CurrentStackLocation--;
    PIO_STACK_LOCATION s = Irp->Tail.Overlay.CurrentStackLocation;
    s->DeviceObject = DeviceObject;
    DeviceNode* node = node_of_stack(DeviceObject);
    if (s->MajorFunction == IRP_MJ_PNP && node &&
        (s->MinorFunction == IRP_MN_READ_CONFIG || s->MinorFunction == IRP_MN_WRITE_CONFIG)) {
        auto& c = s->Parameters.ReadWriteConfig;
        if (s->MinorFunction == IRP_MN_READ_CONFIG && c.WhichSpace == PCI_WHICHSPACE_CONFIG) {
            ULONG n = bus_get_data(node, c.WhichSpace, c.Buffer, c.Offset, c.Length);
            // Reading nothing counts as an error, so offset 256 or a length of 0 gives
            // STATUS_INVALID_PARAMETER.
            Irp->IoStatus.Status = n ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
            Irp->IoStatus.Information = n;
        } else {
            Irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
        }
    } else if (s->MajorFunction == IRP_MJ_PNP) {
        // Left as the sender preset it (STATUS_NOT_SUPPORTED by convention).
    } else {
        Irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    }
    // Copied out first, because completion frees the IRP.
    NTSTATUS status = Irp->IoStatus.Status;
    IofCompleteRequest(Irp, IO_NO_INCREMENT);
    return status;
}

// The status block is written before the event is set, since a waiter may read it as soon as it
// wakes. The IRP is gone afterwards.
void NTAPI IofCompleteRequest(PIRP Irp, CCHAR) {
    if (Irp->UserIosb)
        *Irp->UserIosb = Irp->IoStatus;
    if (Irp->UserEvent)
        KeSetEvent(Irp->UserEvent, IO_NO_INCREMENT, FALSE);
    std::free(Irp);
}

// Follows the attachment chain upwards; a device with nothing attached is its own top, and null
// gives null.
PDEVICE_OBJECT NTAPI IoGetAttachedDeviceReference(PDEVICE_OBJECT DeviceObject) {
    PDEVICE_OBJECT top = DeviceObject;
    while (top && top->AttachedDevice)
        top = top->AttachedDevice;
    return top;
}

NTSTATUS NTAPI IoCreateSymbolicLink(PUNICODE_STRING SymbolicLinkName, PUNICODE_STRING DeviceName) {
    if (!SymbolicLinkName || !DeviceName)
        return STATUS_INVALID_PARAMETER;
    return namespace_add_link(text_of(SymbolicLinkName), text_of(DeviceName));
}

NTSTATUS NTAPI IoDeleteSymbolicLink(PUNICODE_STRING SymbolicLinkName) {
    if (!SymbolicLinkName)
        return STATUS_INVALID_PARAMETER;
    return namespace_remove_link(text_of(SymbolicLinkName));
}

NTSTATUS NTAPI WdfFdoQueryForInterface(WDFDEVICE Fdo, const GUID* InterfaceType,
                                       PINTERFACE Interface, USHORT Size, USHORT Version, PVOID) {
    Device* device = resolve_as<Device>(Fdo, "WdfFdoQueryForInterface");
    if (!device || !device->node || !InterfaceType || !Interface)
        return STATUS_INVALID_PARAMETER;
    // The size check also protects the caller's memory, as the whole structure is cleared and
    // filled below.
    if (*InterfaceType != GUID_BUS_INTERFACE_STANDARD || Size < sizeof(BUS_INTERFACE_STANDARD))
        return STATUS_NOT_SUPPORTED;
    auto* bus = reinterpret_cast<PBUS_INTERFACE_STANDARD>(Interface);
    *bus = {};
    bus->Size = sizeof(BUS_INTERFACE_STANDARD);
    // The requested version is echoed back without being checked.
    bus->Version = Version;
    bus->Context = device->node;
    bus->InterfaceReference = bus_reference;
    bus->InterfaceDereference = bus_reference;
    bus->GetBusData = bus_get_data;
    bus->SetBusData = bus_set_data;
    return STATUS_SUCCESS;
}

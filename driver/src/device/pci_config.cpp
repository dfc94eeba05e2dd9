/*
 * Reads the first 256 bytes of PCI configuration space by sending a PnP request to the top of the
 * device stack and waiting for the answer. The buffer must hold all 256 bytes, and the wait
 * requires PASSIVE_LEVEL.
 */
#include "device.h"

#include "log/log.h"

namespace {

constexpr ULONG kConfigBytes = 256;

class DeviceReference {
public:
    // The reference keeps the top device object from being deleted until the scope ends.
    explicit DeviceReference(PDEVICE_OBJECT device) : top_(IoGetAttachedDeviceReference(device)) {}
    ~DeviceReference() {
        if (top_)
            ObDereferenceObject(top_);
    }
    DeviceReference(const DeviceReference&) = delete;
    DeviceReference& operator=(const DeviceReference&) = delete;
    PDEVICE_OBJECT get() const { return top_; }

private:
    PDEVICE_OBJECT top_;
};

} // namespace

NTSTATUS Velm_ReadWritePCIConf(PDEVICE_OBJECT deviceObject, PVOID buffer) {
    DeviceReference top(deviceObject);
    PDEVICE_OBJECT target = top.get() ? top.get() : deviceObject;
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    IO_STATUS_BLOCK io;
    PIRP irp = IoBuildSynchronousFsdRequest(IRP_MJ_PNP, target, NULL, 0, NULL, &event, &io);
    if (!irp)
        return STATUS_INSUFFICIENT_RESOURCES;
    // PnP requests must start with this status, so that it comes back unchanged if no driver
    // handles them.
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = IRP_MJ_PNP;
    stack->MinorFunction = IRP_MN_READ_CONFIG;
    stack->Parameters.ReadWriteConfig.WhichSpace = PCI_WHICHSPACE_CONFIG;
    stack->Parameters.ReadWriteConfig.Buffer = buffer;
    stack->Parameters.ReadWriteConfig.Offset = 0;
    stack->Parameters.ReadWriteConfig.Length = kConfigBytes;
    NTSTATUS status = IoCallDriver(target, irp);
    // The event and status block live on this stack, so a pending request must finish before
    // returning.
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, NULL);
        status = io.Status;
    }
    if (status != STATUS_SUCCESS)
        TalKM_LogOutput(LOG_ERR, "Velm_ReadWritePCIConf failed, status=0x%08X\r\n", (ULONG)status);
    return status;
}

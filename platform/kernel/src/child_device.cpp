// Static child devices (PDOs): recorded on the parent, never started, removed when marked missing.
#include "pnp.h"
#include "wdf_device.h"

#include "velm/kernel/test_children.h"

#include <algorithm>

using namespace velm::kernel;

namespace {

// Length counts bytes, so a Length of 8 gives 4 characters and no terminator is needed. A null
// string or buffer gives empty text.
std::u16string text_of(PCUNICODE_STRING s) {
    return s && s->Buffer ? std::u16string(s->Buffer, s->Length / sizeof(WCHAR)) : u"";
}

// Takes a snapshot under the tree lock, in creation order, so that callers can walk the result
// after the lock is released.
std::vector<Device*> present_children(Device* fdo, ULONG flags) {
    std::vector<Device*> out;
    std::lock_guard guard(object_tree_lock());
    for (Device* c : fdo->static_children) {
        bool wanted = c->missing
                          ? (flags & WdfRetrieveMissingChildren)
                          : (flags & (WdfRetrievePresentChildren | WdfRetrievePendingChildren));
        // WdfRetrieveUnspecified matches neither flag test above, so it is compared on its own and
        // takes every child.
        if (wanted || flags == WdfRetrieveUnspecified)
            out.push_back(c);
    }
    return out;
}

} // namespace

// The pdo mark and the parent decide what WdfDeviceCreate does: it registers the device under that
// parent, lists it there and deletes this init. Until that succeeds, WdfDeviceInitFree is the way
// to release it.
PWDFDEVICE_INIT NTAPI WdfPdoInitAllocate(WDFDEVICE ParentDevice) {
    Device* parent = resolve_as<Device>(ParentDevice, "WdfPdoInitAllocate");
    if (!parent)
        return nullptr;
    auto* init = new WDFDEVICE_INIT;
    init->pdo = true;
    init->parent = parent;
    return init;
}

NTSTATUS NTAPI WdfPdoInitAssignDeviceID(PWDFDEVICE_INIT DeviceInit, PCUNICODE_STRING DeviceID) {
    DeviceInit->device_id = text_of(DeviceID);
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI WdfPdoInitAssignInstanceID(PWDFDEVICE_INIT DeviceInit, PCUNICODE_STRING InstanceID) {
    DeviceInit->instance_id = text_of(InstanceID);
    return STATUS_SUCCESS;
}

// Each call appends, so the IDs keep the order in which the driver added them.
NTSTATUS NTAPI WdfPdoInitAddHardwareID(PWDFDEVICE_INIT DeviceInit, PCUNICODE_STRING HardwareID) {
    DeviceInit->hardware_ids.push_back(text_of(HardwareID));
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI WdfPdoInitAddCompatibleID(PWDFDEVICE_INIT DeviceInit,
                                         PCUNICODE_STRING CompatibleID) {
    DeviceInit->compatible_ids.push_back(text_of(CompatibleID));
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI WdfPdoInitAddDeviceText(PWDFDEVICE_INIT, PCUNICODE_STRING, PCUNICODE_STRING, LCID) {
    return STATUS_SUCCESS;
}

void NTAPI WdfPdoInitSetDefaultLocale(PWDFDEVICE_INIT, LCID) {}

NTSTATUS NTAPI WdfFdoAddStaticChild(WDFDEVICE Fdo, WDFDEVICE Child) {
    Device* fdo = resolve_as<Device>(Fdo, "WdfFdoAddStaticChild");
    Device* child = resolve_as<Device>(Child, "WdfFdoAddStaticChild");
    if (!fdo || !child || !child->init.pdo)
        return STATUS_INVALID_PARAMETER;
    // Adding the child here as well would list it twice.
    return STATUS_SUCCESS; // WdfDeviceCreate already recorded it on the parent
}

NTSTATUS NTAPI WdfPdoMarkMissing(WDFDEVICE DeviceHandle) {
    Device* child = resolve_as<Device>(DeviceHandle, "WdfPdoMarkMissing");
    if (!child || !child->init.pdo)
        return STATUS_INVALID_PARAMETER;
    {
        std::lock_guard guard(object_tree_lock());
        // The flag is tested and set under one lock, so of two racing calls only one reaches
        // delete_object and the other gets STATUS_NO_SUCH_DEVICE.
        if (child->missing)
            return STATUS_NO_SUCH_DEVICE;
        child->missing = true;
        // The child leaves the list before it is deleted, so a later walk can't pick up a pointer
        // to a deleted device.
        if (auto* parent = dynamic_cast<Device*>(child->parent))
            std::erase(parent->static_children, child);
    }
    delete_object(child);
    return STATUS_SUCCESS;
}

// Nothing is held between retrieval calls, since each one builds a fresh snapshot.
void NTAPI WdfFdoLockStaticChildListForIteration(WDFDEVICE) {}
void NTAPI WdfFdoUnlockStaticChildListFromIteration(WDFDEVICE) {}

// The previous child is the only cursor. With children A and B, null gives A, A gives B and B
// gives null. If the previous child has left the list or the flags now exclude it, the search runs
// to the end and the walk stops with null.
WDFDEVICE NTAPI WdfFdoRetrieveNextStaticChild(WDFDEVICE Fdo, WDFDEVICE PreviousChild, ULONG Flags) {
    Device* fdo = resolve_as<Device>(Fdo, "WdfFdoRetrieveNextStaticChild");
    if (!fdo)
        return nullptr;
    auto list = present_children(fdo, Flags);
    auto it = list.begin();
    if (PreviousChild) {
        it = std::find_if(list.begin(), list.end(),
                          [&](Device* d) { return d->wdf() == PreviousChild; });
        if (it != list.end())
            ++it;
    }
    return it == list.end() ? nullptr : (*it)->wdf();
}

namespace velm::kernel::test {

// Copies the IDs and address under the tree lock, so the result stays valid after the children are
// gone. An unknown index or a node without a device gives an empty list.
std::vector<ChildDevice> child_devices(size_t index) {
    DeviceNode* node = pnp() ? pnp()->node(index) : nullptr;
    if (!node || !node->fdo)
        return {};
    std::vector<ChildDevice> out;
    std::lock_guard guard(object_tree_lock());
    for (const Device* child : node->fdo->static_children) {
        const WDFDEVICE_INIT& init = child->init;
        out.push_back({init.device_id, init.instance_id, init.hardware_ids, init.compatible_ids,
                       child->pnp_caps.Address});
    }
    return out;
}

} // namespace velm::kernel::test

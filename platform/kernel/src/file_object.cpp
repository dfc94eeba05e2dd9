// Framework file objects: the file name after the device's path, the device, the WDM object.
#include "wdf_device.h"

using namespace velm::kernel;

PUNICODE_STRING NTAPI WdfFileObjectGetFileName(WDFFILEOBJECT FileObject) {
    auto* file = resolve_as<velm::kernel::FileObject>(FileObject, "WdfFileObjectGetFileName");
    return file ? &file->name_string : nullptr;
}

WDFDEVICE NTAPI WdfFileObjectGetDevice(WDFFILEOBJECT FileObject) {
    auto* file = resolve_as<velm::kernel::FileObject>(FileObject, "WdfFileObjectGetDevice");
    return file ? file->device->wdf() : nullptr;
}

PFILE_OBJECT NTAPI WdfFileObjectWdmGetFileObject(WDFFILEOBJECT FileObject) {
    auto* file = resolve_as<velm::kernel::FileObject>(FileObject, "WdfFileObjectWdmGetFileObject");
    return file ? &file->wdm : nullptr;
}

// Kernel handles on devices: ZwCreateFile of a name in the object namespace ("\Device\X",
// "\??\COM5", "\DosDevices\COM5", interface links) opens a file object on the device it leads
// to, as a user-mode open does but in kernel mode; ZwClose closes that file object.
#include "io_manager.h"
#include "kernel_handles.h"

#include <algorithm>
#include <cwctype>

namespace velm::kernel {
namespace {

class DeviceHandle final : public KernelHandle {
public:
    explicit DeviceHandle(uint64_t file) : file_(file) {}
    ~DeviceHandle() override { io_close(file_); }

private:
    uint64_t file_;
};

bool is_drive(std::u16string_view rest) {
    return rest.size() >= 2 && rest[1] == u':' &&
           ((rest[0] >= u'a' && rest[0] <= u'z') || (rest[0] >= u'A' && rest[0] <= u'Z'));
}

} // namespace

bool is_device_name(std::u16string_view name) {
    if (!name.starts_with(u'\\'))
        return false;
    for (std::u16string_view prefix : {u"\\??\\", u"\\DosDevices\\", u"\\GLOBAL??\\"})
        if (name.size() >= prefix.size() &&
            std::equal(prefix.begin(), prefix.end(), name.begin(),
                       [](char16_t a, char16_t b) { return towupper(a) == towupper(b); }))
            return !is_drive(name.substr(prefix.size()));
    return true;
}

NTSTATUS open_device_handle(const std::u16string& name, PHANDLE handle) {
    uint64_t file = 0;
    NTSTATUS status = io_open(name, KernelMode, &file);
    if (!NT_SUCCESS(status))
        return status;
    HANDLE h = win32::insert_handle(std::make_shared<DeviceHandle>(file));
    if (!h) {
        io_close(file);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    *handle = h;
    return STATUS_SUCCESS;
}

} // namespace velm::kernel

// The object namespace: device names, symbolic links ("\??\X" = "\DosDevices\X") and device
// interfaces, resolved case-insensitively by longest prefix at a path component.
#pragma once

#include "ntddk.h"

#include "velm/win32/devio.h"

#include <memory>
#include <string>
#include <vector>

namespace velm::kernel {

class Device;

struct Resolved {
    std::shared_ptr<Device> device;
    std::u16string remainder; // the file name: "\velm_main_00", or empty
};

NTSTATUS namespace_add_link(const std::u16string& name, const std::u16string& target);
NTSTATUS namespace_remove_link(const std::u16string& name);
void namespace_add_device(const std::u16string& name, const std::shared_ptr<Device>& device);
void namespace_remove_device(const std::u16string& name);
// STATUS_OBJECT_NAME_NOT_FOUND when nothing by that name leads to a device.
NTSTATUS namespace_resolve(const std::u16string& path, Resolved* out);
// A user path ("\\?\..." or "\\.\...") as an NT path ("\??\...").
std::u16string nt_path_of_user_path(std::u16string_view path);

// Device interfaces, in registration order (a stable order across re-arrivals of a slot).
std::u16string interface_register(const GUID& guid, const std::u16string& instance_path,
                                  const std::u16string& reference, const std::u16string& target);
// Enables or disables; returns the user path when the state changed.
bool interface_set_state(const std::u16string& link, bool enabled, GUID* guid,
                         std::u16string* user_path);
std::vector<win32::DeviceInterfaceEntry> interface_list(const GUID& guid, bool present_only);
std::u16string guid_text(const GUID& guid); // "{xxxxxxxx-...}" lower case

void namespace_reset();

} // namespace velm::kernel

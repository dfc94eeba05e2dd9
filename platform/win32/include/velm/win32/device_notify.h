// The source side of device-interface notifications: the kernel layer raises them when a device
// interface is enabled or disabled.
#pragma once

#include "velm_basetypes.h"

#include <cstddef>
#include <string_view>

namespace velm::win32 {

// Delivers WM_DEVICECHANGE with DBT_DEVICEARRIVAL (arrival) or DBT_DEVICEREMOVECOMPLETE to every
// window registered for `interface_class` (or for all interface classes), and to no other. lParam
// points to a DEV_BROADCAST_DEVICEINTERFACE_W carrying the class and the device path; it is valid
// during the window procedure's call, which runs on the window's thread. The caller does not wait
// for the window procedures: on another thread the message is queued ahead of posted messages,
// on the window's own thread the procedure is called before this returns.
// Returns how many registrations the notification was delivered to.
VELM_API size_t raise_device_interface_change(const GUID& interface_class,
                                              std::u16string_view device_path, bool arrival);

} // namespace velm::win32

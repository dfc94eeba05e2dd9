// Test view of the static child devices a driver created under a device.
#pragma once

#include "velm_basetypes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velm::kernel::test {

struct ChildDevice {
    std::u16string device_id;
    std::u16string instance_id;
    std::vector<std::u16string> hardware_ids;
    std::vector<std::u16string> compatible_ids;
    ULONG address = 0; // from the child's PnP capabilities
};

// The present static children of device `index`, in creation order; empty when it has none or
// is not started.
VELM_API std::vector<ChildDevice> child_devices(size_t index);

} // namespace velm::kernel::test

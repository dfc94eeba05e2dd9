// Monikers of the device enumerator: each names one filter of a category.
#pragma once

#include "velm/com/ptr.h"

#include <strmif.h>

#include <functional>
#include <optional>
#include <string>

namespace velm::dshow {

struct DeviceDescription {
    std::optional<std::u16string> friendly_name; // none: the bag has no "FriendlyName"
    std::optional<CLSID> clsid;                  // the filter's class, when registered
    std::function<HRESULT(REFIID, void**)> bind; // otherwise how the filter is made
};

// BindToObject makes a new filter each time; BindToStorage gives a property bag with
// "FriendlyName" and "CLSID" (as text).
velm::com::ComPtr<IMoniker> make_device_moniker(DeviceDescription description);

} // namespace velm::dshow

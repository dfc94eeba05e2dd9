// What tests set in place of a device category's registered entries.
#pragma once

#include "velm/com/ptr.h"

#include <strmif.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velm::dshow::test {

struct DeviceEntry {
    std::optional<std::u16string> friendly_name; // none: the name cannot be read
    // Makes a new filter for each BindToObject.
    std::function<HRESULT(REFIID riid, void** ppv)> bind;
};

// The category lists these entries, and nothing else, until cleared.
VELM_API void set_category_entries(REFCLSID category, std::vector<DeviceEntry> entries);
VELM_API void clear_category_entries();

} // namespace velm::dshow::test

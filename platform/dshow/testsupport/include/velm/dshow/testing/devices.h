// The system device enumerator's entries of a category, as tests pick them by friendly name.
#pragma once

#include "velm/com/ptr.h"

#include <dshow.h>

#include <string>
#include <utility>
#include <vector>

namespace velm::dshow::testing {

using velm::com::ComPtr;

// Friendly names and monikers, in the enumerator's order; empty for an empty category.
std::vector<std::pair<std::u16string, ComPtr<IMoniker>>> category_entries(REFCLSID category);

// A new filter of the entry named `name`; null when there is none.
ComPtr<IBaseFilter> bind_entry(REFCLSID category, const std::u16string& name);

} // namespace velm::dshow::testing

// Ready-made COM objects the layers above hand out: a property bag held in memory and an
// enumerator over a list of monikers.
#pragma once

#include "velm/com/ptr.h"

#include <oaidl.h>

#include <vector>

namespace velm::com {

// An empty bag; Write adds or replaces a property (a copy of the VARIANT).
VELM_API ComPtr<IPropertyBag> make_property_bag();

// Next hands out the monikers in order, each with a reference of its own; Clone keeps the
// position.
VELM_API ComPtr<IEnumMoniker> make_enum_moniker(std::vector<ComPtr<IMoniker>> monikers);

} // namespace velm::com

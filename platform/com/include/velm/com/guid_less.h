// An order of GUIDs, for maps keyed by class or category.
#pragma once

#include "velm_basetypes.h"

#include <cstring>

namespace velm::com {

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const {
        return std::memcmp(&a, &b, sizeof a) < 0;
    }
};

} // namespace velm::com

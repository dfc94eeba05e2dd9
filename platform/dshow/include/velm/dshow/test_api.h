// Switches tests use to reach the media layer's hidden choices.
#pragma once

#include "velm_basetypes.h"

namespace velm::dshow::test {

// State changes walk unrelated filters in the reverse of the order they were added.
VELM_API void set_reverse_unrelated_filters(bool reverse);

} // namespace velm::dshow::test

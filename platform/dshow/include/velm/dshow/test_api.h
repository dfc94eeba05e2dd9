// Switches tests use to reach the media layer's hidden choices.
#pragma once

#include "velm_basetypes.h"

#include <cstdint>

namespace velm::dshow::test {

// State changes walk unrelated filters in the reverse of the order they were added.
VELM_API void set_reverse_unrelated_filters(bool reverse);

// File writers fail every write that would end past `bytes` as a full disk does; 0 lifts it.
VELM_API void set_file_writer_limit(uint64_t bytes);

} // namespace velm::dshow::test

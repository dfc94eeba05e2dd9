// Named mutexes, shared by every process on the machine (one machine per VELMORA_HOME).
#pragma once

#include "sync_internal.h"

namespace velm::win32 {

// The named mutex `name` (already stripped of its namespace prefix). With `create`, a missing
// one is created, owned by the calling thread when `initial_owner`; without, a missing one fails
// with ERROR_FILE_NOT_FOUND. `existed` tells whether the name was already in use. nullptr with
// the last error set on failure.
std::shared_ptr<Ownable> open_named_mutex(const std::u16string& name, bool create,
                                          bool initial_owner, bool& existed);

} // namespace velm::win32

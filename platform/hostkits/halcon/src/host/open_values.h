// The open operator's values as the instance record takes them.
#pragma once

#include "host.h"

namespace velm::halconhost {

// Writes the values ("default" and -1 taking the interface's default) into the instance
// record; HACQ_ERR_PARAMETER when one has the wrong type or a text is too long.
HAcqErr fill_instance(HAcqInstance& instance, const OpenParams& params, const Hcpar* defaults);

} // namespace velm::halconhost

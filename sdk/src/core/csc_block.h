// The converter parameters as the driver's request carries them, in both directions.
#pragma once

#include "protocol.h"

namespace orvsdi {

VELM_CSC_BLOCK to_csc_block(const ORVSDI_CSC& csc);
// Integers copied, coefficients and gains over 256, sign-magnitude offsets signed again.
ORVSDI_CSC from_csc_block(const VELM_CSC_BLOCK& block);

} // namespace orvsdi

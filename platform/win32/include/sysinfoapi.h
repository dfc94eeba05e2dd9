/* Time (local, system, tick, performance counter) and version information. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"

VELM_EXTERN_C_BEGIN

VELM_EXTERN_C_END

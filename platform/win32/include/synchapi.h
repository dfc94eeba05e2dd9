/* Events, mutexes, critical sections, waits, Sleep, Interlocked functions. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"
#include "minwinbase.h"

VELM_EXTERN_C_BEGIN

VELM_EXTERN_C_END

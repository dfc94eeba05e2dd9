/* Files, directories, paths (CreateFileW, ReadFile, WriteFile, FindFirstFileW, ...). */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"
#include "minwinbase.h"

VELM_EXTERN_C_BEGIN

VELM_EXTERN_C_END

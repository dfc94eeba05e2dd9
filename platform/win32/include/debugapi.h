/* OutputDebugStringA/W. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"

VELM_EXTERN_C_BEGIN

VELM_API void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
/* The unsuffixed macro below always resolves here, so its callers must pass wide strings. */
VELM_API void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);

VELM_EXTERN_C_END

#define OutputDebugString OutputDebugStringW

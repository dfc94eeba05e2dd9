/* Computer name, error mode and MulDiv. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"

#define MAX_COMPUTERNAME_LENGTH 15

#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOALIGNMENTFAULTEXCEPT 0x0004
#define SEM_NOOPENFILEERRORBOX 0x8000

VELM_EXTERN_C_BEGIN

VELM_API BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);
/* No dialog ever appears here; the mode is only recorded and returned. */
VELM_API UINT WINAPI SetErrorMode(UINT uMode);
/* nNumber * nNumerator / nDenominator in 64 bits, rounded half away from zero; -1 when the
 * denominator is 0 or the result does not fit. */
VELM_API int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);

VELM_EXTERN_C_END

#define GetComputerName GetComputerNameW

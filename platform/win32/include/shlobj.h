/* Shell folder helpers. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"
#include "minwinbase.h"
#include "shlobj_core.h"

VELM_EXTERN_C_BEGIN

/* Creates a directory with all its missing parents. Returns ERROR_SUCCESS,
 * ERROR_ALREADY_EXISTS when the directory exists, ERROR_FILE_EXISTS when a file has its name,
 * ERROR_BAD_PATHNAME for a relative path, or the error that stopped it. */
VELM_API int WINAPI SHCreateDirectoryExW(HWND hwnd, LPCWSTR pszPath,
                                         const SECURITY_ATTRIBUTES* psa);

VELM_EXTERN_C_END

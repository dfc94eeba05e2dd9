/* Known folders. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_FLAG_CREATE 0x8000

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

VELM_EXTERN_C_BEGIN

/* Writes the folder's Windows path (at most MAX_PATH characters with the terminator) into
 * pszPath. The folders live on drive C: and exist once asked for. E_INVALIDARG for a folder
 * not listed above. */
VELM_API HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags,
                                         LPWSTR pszPath);

VELM_EXTERN_C_END

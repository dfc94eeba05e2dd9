/* Texts of the media layer's HRESULTs. */
#pragma once

#include "velm_basetypes.h"

#define MAX_ERROR_TEXT_LEN 160

VELM_EXTERN_C_BEGIN
/* Writes the text of hr (truncated to fit, terminated) and returns its length in characters;
 * 0 when the code has no text or the buffer is missing. */
VELM_API DWORD WINAPI AMGetErrorTextW(HRESULT hr, WCHAR* pbuffer, DWORD MaxLen);
VELM_EXTERN_C_END

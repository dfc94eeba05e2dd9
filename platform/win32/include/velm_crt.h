/* The MSVC C runtime's wide-character and formatting functions on WCHAR (UTF-16):
 * the MSVC printf dialect, swscanf subset, wcstol family, text-mode wide file I/O. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"

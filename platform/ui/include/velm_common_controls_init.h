/* InitCommonControlsEx: the control classes are registered while a GUI thread runs, so the call
 * only checks its argument, as programs expect it to be made before their first dialog. */
#pragma once

#include "windows.h"

typedef struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
#define ICC_WIN95_CLASSES 0x000000FF

VELM_EXTERN_C_BEGIN
/* FALSE for a null argument or a dwSize other than the structure's. */
VELM_API BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
/* The older form: the same, for every class. */
VELM_API void WINAPI InitCommonControls(void);
VELM_EXTERN_C_END

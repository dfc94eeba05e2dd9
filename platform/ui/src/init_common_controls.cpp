/*
 * Accepts a structure of the exact size and registers nothing.
 */
#include "velm_common_controls_init.h"

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    return picce && picce->dwSize == sizeof(INITCOMMONCONTROLSEX);
}

void WINAPI InitCommonControls() {}

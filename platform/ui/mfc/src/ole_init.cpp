/*
 * Initialises COM on the calling thread as a single-threaded apartment; S_FALSE also counts as
 * success.
 */
#include <afxdisp.h>
#include <objbase.h>

BOOL AFXAPI AfxOleInit() {
    return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

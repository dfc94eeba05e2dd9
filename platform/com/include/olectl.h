/* OleCreatePropertyFrame: the modal frame that shows an object's property pages. */
#pragma once

#include "ocidl.h"

VELM_EXTERN_C_BEGIN

/* Creates each page by class id, gives it the frame's site and the objects, and runs the frame
 * modally through the installed frame host (velm/com/property_frame.h). Pages are released when
 * the frame closes. */
VELM_API HRESULT WINAPI OleCreatePropertyFrame(HWND hwndOwner, UINT x, UINT y,
                                               LPCOLESTR lpszCaption, ULONG cObjects,
                                               LPUNKNOWN* ppUnk, ULONG cPages, LPCLSID pPageClsID,
                                               LCID lcid, DWORD dwReserved, LPVOID pvReserved);

VELM_EXTERN_C_END

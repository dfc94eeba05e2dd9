/* The COM runtime: apartments, class objects and instances, task memory, GUID texts. */
#pragma once

#include "unknwn.h"
#include "objidl.h"

typedef enum tagCOINIT {
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_MULTITHREADED = 0x0,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8,
} COINIT;

typedef enum tagCLSCTX {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL                                                                                 \
    (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

typedef enum tagREGCLS {
    REGCLS_SINGLEUSE = 0,
    REGCLS_MULTIPLEUSE = 1,
    REGCLS_MULTI_SEPARATE = 2,
} REGCLS;

/* Characters StringFromGUID2 writes, terminator included. */
#define CHARS_IN_GUID 39

VELM_EXTERN_C_BEGIN

/* Counted per thread: S_OK for the first call, S_FALSE for each further one. Apartments are not
 * enforced: any concurrency model is accepted on any thread. */
VELM_API HRESULT WINAPI CoInitialize(LPVOID pvReserved);
VELM_API HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
VELM_API void WINAPI CoUninitialize(void);

VELM_API HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved,
                                         REFIID riid, LPVOID* ppv);
VELM_API HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext,
                                         REFIID riid, LPVOID* ppv);
VELM_API HRESULT WINAPI CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext,
                                              DWORD flags, LPDWORD lpdwRegister);
VELM_API HRESULT WINAPI CoRevokeClassObject(DWORD dwRegister);
/* Unloads each in-process server loaded by CoGetClassObject whose DllCanUnloadNow says S_OK. */
VELM_API void WINAPI CoFreeUnusedLibraries(void);

VELM_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
VELM_API LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
VELM_API void WINAPI CoTaskMemFree(LPVOID pv);

/* "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case. */
VELM_API int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
VELM_API HRESULT WINAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
VELM_API HRESULT WINAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
VELM_API HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
VELM_API HRESULT WINAPI IIDFromString(LPCOLESTR lpsz, IID* lpiid);

VELM_EXTERN_C_END

/* IUnknown and IClassFactory, and the macros that declare COM methods. */
#pragma once

#include "velm_basetypes.h"
#include "velm_comerror.h"

// Gives the COM layer its common ground: macros that spell out a method's calling convention, the
// basic string and id types, and the two interfaces that class creation rests on. STDMETHOD and
// STDMETHOD_ declare the virtual, with PURE after it in an interface, while the STDMETHODIMP pair
// heads the implementation, as in `STDMETHODIMP Reset() override`. The forms ending in an
// underscore take a return type in place of HRESULT.
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDAPI VELM_EXTERN_C VELM_API HRESULT STDMETHODCALLTYPE
#define STDAPI_(type) VELM_EXTERN_C VELM_API type STDMETHODCALLTYPE
#define PURE = 0

typedef LONG SCODE;
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef DWORD LCID;
typedef CLSID* LPCLSID;

DEFINE_GUID(GUID_NULL, 0x00000000, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 0);
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL

DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
DEFINE_GUID(IID_IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);

// Callers reach these methods by their position in the virtual table, so their order is part of
// the contract and each derived interface adds its own after them.
struct IUnknown {
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;

protected:
    ~IUnknown() = default; // objects go through Release
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : public IUnknown {
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) PURE;
    STDMETHOD(LockServer)(BOOL fLock) PURE;
};
typedef IClassFactory* LPCLASSFACTORY;

/* The exports an in-process server offers. */
typedef HRESULT(STDMETHODCALLTYPE* LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDMETHODCALLTYPE* LPFNCANUNLOADNOW)(void);

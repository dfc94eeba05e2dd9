// CoGetClassObject and CoCreateInstance: the process's classes first, then the registry, then
// the system's.
#include "runtime_internal.h"
#include "velm/com/ptr.h"

using namespace velm::com;

// Resolves a class id by asking one source after another, moving on only when the answer is
// REGDB_E_CLASSNOTREG; another failure ends the search just as success does. The thread check and
// the forced failure come before the sources. CoCreateInstance obtains its factory through the
// same path, so those checks hold for it too.
HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid,
                                LPVOID* ppv) {
    if (!ppv)
        return E_INVALIDARG;
    *ppv = nullptr;
    if (!thread_initialized())
        return CO_E_NOTINITIALIZED;
    if (HRESULT forced = forced_creation_failure(rclsid); FAILED(forced))
        return forced;
    if (!(dwClsContext & CLSCTX_INPROC))
        return REGDB_E_CLASSNOTREG; // no local or remote servers here
    HRESULT hr = process_class_object(rclsid, riid, ppv);
    if (hr != REGDB_E_CLASSNOTREG)
        return hr;
    hr = server_class_object(rclsid, riid, ppv);
    if (hr != REGDB_E_CLASSNOTREG)
        return hr;
    return system_class_object(rclsid, riid, ppv);
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext,
                                REFIID riid, LPVOID* ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Holds the factory only for this call; its reference is dropped on return, after
    // CreateInstance has run.
    ComPtr<IClassFactory> factory;
    HRESULT hr =
        CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, factory.put_void());
    if (FAILED(hr))
        return hr;
    return factory->CreateInstance(pUnkOuter, riid, ppv);
}

/*
 * Exposes the classes listed in g_Templates as a COM in-process server. DllGetClassObject finds
 * the template for a class ID and wraps it in a CClassFactory, whose CreateInstance calls the
 * template's creation function. DllEntryPoint records the module handle, which
 * AMovieDllRegisterServer2 later needs to write the module's path to the registry. Lock and object
 * counts decide whether the module may be unloaded.
 */
#include "streams/server.h"

#include <windows.h>

#include <string>

HINSTANCE g_hInst = nullptr;

CClassFactory::CClassFactory(const CFactoryTemplate* pTemplate)
    : CBaseObject(u"Class factory"), m_pTemplate(pTemplate) {}

STDMETHODIMP CClassFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef() {
    return ++m_cRef;
}

STDMETHODIMP_(ULONG) CClassFactory::Release() {
    // The count is kept in a local because the member is gone after the delete.
    ULONG left = --m_cRef;
    if (left == 0)
        delete this;
    return left;
}

STDMETHODIMP CClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** pv) {
    if (!pv)
        return E_POINTER;
    *pv = nullptr;
    // An aggregated object hands out its non-delegating IUnknown only.
    if (pUnkOuter && riid != IID_IUnknown)
        return E_NOINTERFACE;
    HRESULT hr = NOERROR;
    CUnknown* object = m_pTemplate->CreateInstance(pUnkOuter, &hr);
    if (!object)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    // This temporary reference keeps the object alive during the query. If the query succeeds, the
    // caller's reference outlives the release below; if it fails, that release drops the last one.
    // The non-delegating calls act on the object itself, even when an outer object controls its
    // identity.
    object->NonDelegatingAddRef();
    if (SUCCEEDED(hr))
        hr = object->NonDelegatingQueryInterface(riid, pv);
    object->NonDelegatingRelease(); // a failed object goes here
    return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL fLock) {
    m_cLocked += fLock ? 1 : -1;
    return NOERROR;
}

STDAPI DllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv) {
    if (!pv)
        return E_POINTER;
    *pv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory)
        return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; ++i) {
        if (!g_Templates[i].IsClassID(rClsID))
            continue;
        auto* factory = new CClassFactory(&g_Templates[i]);
        // This reference is the caller's.
        factory->AddRef();
        *pv = static_cast<IClassFactory*>(factory);
        return NOERROR;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
    // S_OK, meaning the module may go, needs both no server lock and no live object. One
    // outstanding LockServer(TRUE) is enough for S_FALSE.
    return CClassFactory::IsLocked() || CBaseObject::ObjectsActive() ? S_FALSE : S_OK;
}

BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID) {
    if (ulReason == DLL_PROCESS_ATTACH) {
        // Stored before the init routines run, so they can already use the handle.
        g_hInst = hInstance;
        for (int i = 0; i < g_cTemplates; ++i)
            if (g_Templates[i].m_lpfnInit)
                g_Templates[i].m_lpfnInit(TRUE, g_Templates[i].m_ClsID);
    } else if (ulReason == DLL_PROCESS_DETACH) {
        for (int i = 0; i < g_cTemplates; ++i)
            if (g_Templates[i].m_lpfnInit)
                g_Templates[i].m_lpfnInit(FALSE, g_Templates[i].m_ClsID);
    }
    return TRUE;
}

namespace {

// The size is in bytes and includes the terminator: "Both" is stored as 5 characters, 10 bytes. A
// null name sets the key's default value.
LONG set_string(HKEY key, LPCWSTR name, const std::u16string& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD((value.size() + 1) * sizeof(WCHAR)));
}

HRESULT register_class(const CFactoryTemplate& t, const std::u16string& module) {
    WCHAR guid[CHARS_IN_GUID];
    StringFromGUID2(*t.m_ClsID, guid, CHARS_IN_GUID);
    const std::u16string key = u"CLSID\\" + std::u16string(guid);
    HKEY hkey, server;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hkey,
                        nullptr) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    LONG rc = set_string(hkey, nullptr, t.m_Name ? t.m_Name : u"");
    if (rc == ERROR_SUCCESS)
        rc = RegCreateKeyExW(hkey, u"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &server,
                             nullptr);
    // Closed before rc is tested, so success and failure share one close; the server key stays
    // valid without its parent.
    RegCloseKey(hkey);
    if (rc != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    rc = set_string(server, nullptr, module);
    if (rc == ERROR_SUCCESS)
        rc = set_string(server, u"ThreadingModel", u"Both");
    RegCloseKey(server);
    return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

HRESULT unregister_class(const CFactoryTemplate& t) {
    WCHAR guid[CHARS_IN_GUID];
    StringFromGUID2(*t.m_ClsID, guid, CHARS_IN_GUID);
    const std::u16string key = u"CLSID\\" + std::u16string(guid);
    LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    // A key that is already absent counts as success, so unregistering twice still returns S_OK.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}

} // namespace

STDAPI AMovieDllRegisterServer2(BOOL bRegister) {
    WCHAR path[1024];
    const DWORD n = GetModuleFileNameW(g_hInst, path, 1024);
    // A return equal to the buffer size means the path was cut short, so it must not be
    // registered.
    if (n == 0 || n >= 1024)
        return HRESULT_FROM_WIN32(GetLastError());
    HRESULT result = S_OK;
    for (int i = 0; i < g_cTemplates; ++i) {
        HRESULT hr = bRegister ? register_class(g_Templates[i], std::u16string(path, n))
                               : unregister_class(g_Templates[i]);
        // The loop goes on after a failure and keeps the first error. If the second of three
        // classes fails, the third is still processed and the second's error is returned.
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    return result;
}

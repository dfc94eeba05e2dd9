// An in-process server for the runtime's tests: one class, a counter, registered by
// DllRegisterServer under HKCR\CLSID with this module's path, and a type library.
#include "test_server.h"
#include "velm/com/object.h"
#include "velm/com/typelib.h"

#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <string>

namespace {

// Set when the module is attached and needed by DllRegisterServer: a null handle would make
// GetModuleFileNameW return the path of the host program instead of this module's.
HMODULE g_module;
// Atomic because objects can be created and released on several threads. DllCanUnloadNow allows
// unloading only at zero.
std::atomic<long> g_objects{0}; // live counters and server locks

class Counter final : public velm::com::Object<ITestCounter> {
public:
    Counter() { ++g_objects; }
    ~Counter() override { --g_objects; }
    STDMETHODIMP_(LONG) Next() override { return ++value_; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_ITestCounter ? static_cast<ITestCounter*>(this) : nullptr;
    }
    LONG value_ = 0;
};

// Factories do not touch g_objects, so a client that wants the module kept while holding just a
// factory has to call LockServer(TRUE).
class Factory final : public velm::com::Object<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        // The out pointer is checked before it is written and cleared before any other failure, so
        // a caller never sees a stale pointer beside an error.
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* counter = new Counter;
        HRESULT hr = counter->QueryInterface(riid, ppv);
        // Drops the creation reference. After a successful query the caller holds the remaining
        // one; after a refused riid this destroys the counter and brings g_objects back down.
        counter->Release();
        return hr;
    }
    // Locks share the count with live objects, so each TRUE must be matched by one FALSE, from
    // whichever factory instance.
    STDMETHODIMP LockServer(BOOL lock) override {
        g_objects += lock ? 1 : -1;
        return S_OK;
    }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }
};

std::u16string class_key() {
    WCHAR guid[CHARS_IN_GUID];
    StringFromGUID2(CLSID_TestCounter, guid, CHARS_IN_GUID);
    return u"CLSID\\" + std::u16string(guid);
}

BOOL WINAPI ServerMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

const VELM_TYPEMEMBER kCounterMethods[] = {{u"Next", u"LONG", u"method Next"}};
const VELM_TYPEMEMBER kCounterClassInterfaces[] = {{u"ITestCounter", nullptr, nullptr}};
// The position in this table is the type's index: 0 is the interface, 1 the class. The number
// closing each entry is the length of its member array and must change with it.
const VELM_TYPEINFO_DESC kTypes[] = {
    {VELM_TKIND_INTERFACE, IID_ITestCounter, u"ITestCounter", u"Counter interface", kCounterMethods,
     1},
    {VELM_TKIND_COCLASS, CLSID_TestCounter, u"TestCounter", u"Counter class",
     kCounterClassInterfaces, 1},
};
const VELM_TYPELIB_DESC kTypeLib = {LIBID_TestServer,       1,      0, 0x409, u"TestServer",
                                    u"Test server library", kTypes, 2};

} // namespace

VELM_DLL_ENTRY(ServerMain)
VELM_TYPELIB(kTypeLib)

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_TestCounter)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new Factory;
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

STDAPI DllCanUnloadNow() {
    // One live counter and one lock make 2, and both must go before this returns S_OK.
    return g_objects == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
    WCHAR path[1024];
    DWORD n = GetModuleFileNameW(g_module, path, 1024);
    HKEY key;
    const std::u16string name = class_key() + u"\\InprocServer32";
    if (!n || RegCreateKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    // n does not count the terminating null, so one more character is stored to keep the registry
    // string terminated.
    LONG rc = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                             (n + 1) * sizeof(WCHAR));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
    // Deletes the whole class key, including InprocServer32. A key that is already gone counts as
    // success, so unregistering twice is harmless.
    LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, class_key().c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}

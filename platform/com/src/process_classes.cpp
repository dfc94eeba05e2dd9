// Classes the process serves itself: class objects registered with CoRegisterClassObject, the
// built-in table the layers above fill, and the test switch that fails a class's creation.
#include "runtime_internal.h"
#include "velm/com/ptr.h"
#include "velm/com/guid_less.h"
#include "velm/com/runtime.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace velm::com {
namespace {

// Keeps the class objects, built-in entry points and forced failures of the process in tables
// behind one lock. A registration holds a reference to its object from CoRegisterClassObject until
// the matching cookie is revoked. Lookup prefers registered objects to built-in ones, and picks
// its candidate under the lock but calls it only afterwards. Forced failures are a separate query,
// which the caller makes before looking a class up.
struct Registration {
    DWORD cookie;
    CLSID clsid;
    ComPtr<IUnknown> object;
};

struct ProcessClasses {
    std::mutex lock;
    DWORD next_cookie = 1;
    std::vector<Registration> registered; // oldest first
    std::map<CLSID, LPFNGETCLASSOBJECT, velm::com::GuidLess> builtin;
    std::map<CLSID, HRESULT, velm::com::GuidLess> failures;
};

// Allocated once and never deleted, so the tables remain usable while static objects are being
// destroyed at exit.
ProcessClasses& classes() {
    static auto* c = new ProcessClasses;
    return *c;
}

} // namespace

HRESULT process_class_object(REFCLSID clsid, REFIID riid, void** ppv) {
    // This reference keeps the object alive after the lock is dropped, even if another thread
    // revokes it meanwhile.
    ComPtr<IUnknown> object;
    LPFNGETCLASSOBJECT builtin = nullptr;
    {
        std::lock_guard guard(classes().lock);
        // The loop runs to the end on purpose: with two registrations of one class, the newer one
        // overwrites the older as the match.
        for (auto& r : classes().registered)
            if (r.clsid == clsid)
                object = r.object;
        if (!object) {
            auto it = classes().builtin.find(clsid);
            if (it != classes().builtin.end())
                builtin = it->second;
        }
    }
    // Asked outside the lock: a class object may create other objects.
    if (object)
        return object->QueryInterface(riid, ppv);
    if (builtin)
        return builtin(clsid, riid, ppv);
    return REGDB_E_CLASSNOTREG;
}

HRESULT forced_creation_failure(REFCLSID clsid) {
    std::lock_guard guard(classes().lock);
    auto it = classes().failures.find(clsid);
    // S_OK here means that nothing is forced, not that the class exists.
    return it == classes().failures.end() ? S_OK : it->second;
}

void set_builtin_class(REFCLSID clsid, LPFNGETCLASSOBJECT get_class_object) {
    std::lock_guard guard(classes().lock);
    if (get_class_object)
        classes().builtin[clsid] = get_class_object;
    else
        classes().builtin.erase(clsid);
}

namespace test {
void fail_creation(REFCLSID clsid, HRESULT hr) {
    std::lock_guard guard(classes().lock);
    classes().failures[clsid] = hr;
}
void clear_creation_failures() {
    std::lock_guard guard(classes().lock);
    classes().failures.clear();
}
} // namespace test

} // namespace velm::com

using namespace velm::com;

HRESULT WINAPI CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD,
                                     LPDWORD lpdwRegister) {
    if (!pUnk || !lpdwRegister)
        return E_INVALIDARG;
    if (!(dwClsContext & CLSCTX_INPROC))
        return E_INVALIDARG;
    // The same class may be registered repeatedly; each call adds an entry with its own cookie,
    // and revoking one leaves the others.
    std::lock_guard guard(classes().lock);
    DWORD cookie = classes().next_cookie++;
    classes().registered.push_back({cookie, rclsid, ComPtr<IUnknown>::share(pUnk)});
    *lpdwRegister = cookie;
    return S_OK;
}

HRESULT WINAPI CoRevokeClassObject(DWORD dwRegister) {
    // Declared before the guard, so it is destroyed after it. The last Release may run the
    // object's destructor, which could call back into these functions and would then block on the
    // lock.
    ComPtr<IUnknown> released; // released after the lock
    std::lock_guard guard(classes().lock);
    auto& list = classes().registered;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->cookie == dwRegister) {
            released = std::move(it->object);
            list.erase(it);
            return S_OK;
        }
    return CO_E_OBJNOTREG;
}

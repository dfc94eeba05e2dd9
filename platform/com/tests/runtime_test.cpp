/*
 * Checks the runtime's GUID text conversions, its per-thread initialisation count and the order in
 * which CoCreateInstance looks for a class. The lookup test puts two factories of the same type
 * behind one CLSID, one as a built-in class and one through CoRegisterClassObject, and reads their
 * creation counters to tell which one answered. The built-in hook is a plain function, so it
 * reaches its factory through a global pointer that must be set before the hook is used.
 */
#include "com_fixture.h"
#include "velm/com/object.h"
#include "velm/com/ptr.h"

#include "velm/win32/text.h"

#include <thread>

using velm::com::ComPtr;

namespace {

// {11111111-2222-3333-4455-66778899AABB}
DEFINE_GUID(CLSID_Local, 0x11111111, 0x2222, 0x3333, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
            0xBB);

TEST(GuidText, RoundTripsInUpperCase) {
    WCHAR text[CHARS_IN_GUID];
    // The returned count includes the terminating null: 38 characters of text plus one. A buffer
    // one element shorter therefore yields 0 below.
    ASSERT_EQ(StringFromGUID2(CLSID_Local, text, CHARS_IN_GUID), CHARS_IN_GUID);
    EXPECT_EQ(std::u16string(text), u"{11111111-2222-3333-4455-66778899AABB}");
    EXPECT_EQ(StringFromGUID2(CLSID_Local, text, CHARS_IN_GUID - 1), 0);

    // Parsing accepts lower-case hex digits although formatting produces upper case.
    CLSID back{};
    EXPECT_EQ(CLSIDFromString(u"{11111111-2222-3333-4455-66778899aabb}", &back), S_OK);
    EXPECT_EQ(back, CLSID_Local);

    LPOLESTR allocated = nullptr;
    ASSERT_EQ(StringFromCLSID(CLSID_Local, &allocated), S_OK);
    EXPECT_EQ(std::u16string(allocated), std::u16string(text));
    CoTaskMemFree(allocated);
}

TEST(GuidText, MalformedTextsAreRefused) {
    const char16_t* malformed[] = {
        u"",
        u"11111111-2222-3333-4455-66778899AABB",    // no braces
        u"{11111111-2222-3333-4455-66778899AABB",   // no closing brace
        u"{11111111-2222-3333-4455-66778899AABB}x", // trailing text
        u"{11111111-2222-3333-4455-66778899AAB}",   // a digit short
        u"{11111111_2222-3333-4455-66778899AABB}",  // wrong separator
        u"{1111111G-2222-3333-4455-66778899AABB}",  // not a hex digit
        u"{11111111-2222-3333-445566778899AABB-}",  // separator moved
    };
    for (const char16_t* text : malformed) {
        GUID g{};
        EXPECT_EQ(CLSIDFromString(text, &g), CO_E_CLASSSTRING) << velm::win32::to_utf8(text);
        EXPECT_EQ(IIDFromString(text, &g), E_INVALIDARG);
    }
    // Starts from a non-null GUID, so finding GUID_NULL afterwards proves that the null text wrote
    // the result.
    GUID g = CLSID_Local;
    EXPECT_EQ(CLSIDFromString(nullptr, &g), S_OK);
    EXPECT_EQ(g, GUID_NULL);
}

TEST(Apartment, CountsPerThread) {
    // This thread must enter with a count of zero, or the first call would not return S_OK. The
    // S_FALSE call below counts as well, so two CoUninitialize calls are needed.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE); // another model is accepted
    // The new thread starts uninitialised although its parent is initialised at this moment, and
    // its own pair of calls leaves the parent's count alone.
    std::thread([] {
        void* p = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_Local, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
    }).join();
    CoUninitialize();
    CoUninitialize();
    void* p = nullptr;
    EXPECT_EQ(CoGetClassObject(CLSID_Local, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &p),
              CO_E_NOTINITIALIZED);
}

// A class object that stands in for its own instances and counts them.
class Factory final : public velm::com::Object<IClassFactory> {
public:
    int created = 0;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // Counted before the interface request, so a refused riid still raises the counter.
        ++created;
        return QueryInterface(riid, ppv); // the factory stands in for its product
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }
};

// Holds no reference; the test's ComPtr keeps the factory alive while the hook is in place.
Factory* g_builtin;
HRESULT STDMETHODCALLTYPE builtin_class_object(REFCLSID, REFIID riid, void** ppv) {
    return g_builtin->QueryInterface(riid, ppv);
}

class ProcessClasses : public ComTest {};

TEST_F(ProcessClasses, RegisteredBeforeBuiltInBeforeNothing) {
    ComPtr<Factory> registered(new Factory), builtin(new Factory);
    g_builtin = builtin.get();
    auto create = [](IUnknown** out) {
        return CoCreateInstance(CLSID_Local, nullptr, CLSCTX_ALL, IID_IUnknown,
                                reinterpret_cast<void**>(out));
    };
    ComPtr<IUnknown> made;
    EXPECT_EQ(create(made.put()), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(made.get(), nullptr);

    velm::com::set_builtin_class(CLSID_Local, builtin_class_object);
    ASSERT_EQ(create(made.put()), S_OK);
    EXPECT_EQ(builtin->created, 1);

    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_Local, registered.get(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    // With both sources present the registered factory answers: its counter goes to 1 while the
    // built-in one stays at 1 until the revocation below.
    ASSERT_EQ(create(made.put()), S_OK);
    EXPECT_EQ(registered->created, 1);

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    ASSERT_EQ(create(made.put()), S_OK);
    EXPECT_EQ(builtin->created, 2);
    // No local servers exist: a class asked only there is not found.
    EXPECT_EQ(CoCreateInstance(CLSID_Local, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(made.put())),
              REGDB_E_CLASSNOTREG);

    // The built-in class is still available here, so the injected error has to take precedence
    // over a lookup that would succeed.
    velm::com::test::fail_creation(CLSID_Local, E_OUTOFMEMORY);
    EXPECT_EQ(create(made.put()), E_OUTOFMEMORY);
    velm::com::test::clear_creation_failures();
    EXPECT_EQ(create(made.put()), S_OK);
    velm::com::set_builtin_class(CLSID_Local, nullptr);
    EXPECT_EQ(create(made.put()), REGDB_E_CLASSNOTREG);
}

} // namespace

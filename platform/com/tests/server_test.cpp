// In-process servers found through the registry: registration with velmregsvr, creation,
// unloading, and the server's type library.
#include "com_fixture.h"
#include "test_server.h"
#include "velm/com/ptr.h"
#include "velm/win32/text.h"

#include <oleauto.h>
#include <windows.h>

#include <sys/wait.h>

using velm::com::ComPtr;
using velm::com::test::loaded_server_count;

namespace {

const std::u16string kServer = velm::win32::to_utf16(VELM_TEST_SERVER);

// The arguments are pasted into one shell command, so a single string can carry several switches.
// A tool that did not exit normally gives -1, which none of its exit codes uses.
int regsvr(const std::string& args) {
    int status = std::system((std::string(VELM_REGSVR) + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::u16string guid_text(REFGUID g) {
    WCHAR text[CHARS_IN_GUID];
    StringFromGUID2(g, text, CHARS_IN_GUID);
    return text;
}

HRESULT create_counter(ComPtr<ITestCounter>* out) {
    return CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                            out->put_void());
}

class Servers : public ComTest {
protected:
    // Unused servers are unloaded first, while the base fixture's state is still in place.
    void TearDown() override {
        CoFreeUnusedLibraries();
        ComTest::TearDown();
    }
};

TEST_F(Servers, RegisteredServerIsCreatedAndUnloadedOnlyWhenUnused) {
    ComPtr<ITestCounter> counter;
    // Nothing is registered yet, which shows that the later success comes from running the tool.
    EXPECT_EQ(create_counter(&counter), REGDB_E_CLASSNOTREG);

    ASSERT_EQ(regsvr(std::string("/s ") + VELM_TEST_SERVER), 0);
    EXPECT_TRUE(
        classes_key_exists(u"CLSID\\" + guid_text(CLSID_TestCounter) + u"\\InprocServer32"));
    ASSERT_EQ(create_counter(&counter), S_OK);
    EXPECT_EQ(counter->Next(), 1);
    EXPECT_EQ(counter->Next(), 2);
    EXPECT_EQ(loaded_server_count(), 1u);

    ComPtr<ITestCounter> second; // the same module serves a second object
    ASSERT_EQ(create_counter(&second), S_OK);
    // Each object has its own value, so the second counter starts at 1 again although the first
    // has reached 2.
    EXPECT_EQ(second->Next(), 1);
    EXPECT_EQ(loaded_server_count(), 1u);

    counter.reset();
    CoFreeUnusedLibraries(); // DllCanUnloadNow says S_FALSE: one object lives
    EXPECT_EQ(loaded_server_count(), 1u);
    // Calling into the object after the unload attempt shows that its code is still mapped and its
    // value kept.
    EXPECT_EQ(second->Next(), 2);
    second.reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(loaded_server_count(), 0u);

    ASSERT_EQ(regsvr(std::string("/u /s ") + VELM_TEST_SERVER), 0);
    EXPECT_EQ(create_counter(&counter), REGDB_E_CLASSNOTREG);
}

TEST_F(Servers, ServerLockKeepsTheModule) {
    ASSERT_EQ(regsvr(VELM_TEST_SERVER), 0);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.put_void()),
              S_OK);
    // The server counts locks but not factories, so once the factory is released this lock is the
    // one thing that keeps the module loaded.
    factory->LockServer(TRUE);
    factory.reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(loaded_server_count(), 1u);
    // A fresh factory can undo the lock because the count belongs to the module, not to the
    // factory that took it.
    ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.put_void()),
              S_OK);
    factory->LockServer(FALSE);
    factory.reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(loaded_server_count(), 0u);
}

TEST_F(Servers, BrokenRegistrationsFail) {
    const std::u16string key = u"CLSID\\" + guid_text(CLSID_TestCounter) + u"\\InprocServer32";
    // Writes the server path straight into the registry, without the tool, so that it can name
    // modules the tool would reject. A failed ASSERT in here leaves only the lambda, not the test.
    auto point_at = [&](const std::u16string& module) {
        HKEY hkey;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &hkey, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminating null, at two bytes per character.
        RegSetValueExW(hkey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                       DWORD((module.size() + 1) * 2));
        RegCloseKey(hkey);
    };
    ComPtr<ITestCounter> counter;
    point_at(u"/nonexistent/libnothing.so");
    EXPECT_EQ(create_counter(&counter), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    point_at(u"velmcom.dll"); // loads, but serves no classes
    EXPECT_EQ(create_counter(&counter), CO_E_ERRORINDLL);
    // Neither failed attempt may leave a module behind in the list of loaded servers.
    EXPECT_EQ(loaded_server_count(), 0u);
}

// None of these cases gets as far as calling an entry point. The empty one has no module, /x is an
// unknown switch, and the last two stop at loading the module and at finding DllRegisterServer.
TEST(Regsvr, ExitCodes) {
    struct Case {
        std::string args;
        int exit;
    } cases[] = {
        {"", 1},
        {"/x " VELM_TEST_SERVER, 1},
        {"/s /nonexistent/libnothing.so", 3},
        {"/s " VELM_COM_LIBRARY, 4}, // loads, no DllRegisterServer
    };
    for (const Case& c : cases)
        EXPECT_EQ(regsvr(c.args), c.exit) << c.args;
}

TEST_F(Servers, TypeLibraryRegistersAndUnregisters) {
    const std::u16string version_key = u"TypeLib\\" + guid_text(LIBID_TestServer) + u"\\1.0";
    const std::u16string interface_key = u"Interface\\" + guid_text(IID_ITestCounter);
    ComPtr<ITypeLib> lib;
    // REGKIND_NONE only loads the library; the missing key afterwards proves that nothing was
    // written to the registry.
    ASSERT_EQ(LoadTypeLibEx(kServer.c_str(), REGKIND_NONE, lib.put()), S_OK);
    EXPECT_FALSE(classes_key_exists(version_key));

    ASSERT_EQ(LoadTypeLibEx(kServer.c_str(), REGKIND_REGISTER, lib.put()), S_OK);
    EXPECT_TRUE(classes_key_exists(version_key + u"\\409\\win64"));
    EXPECT_TRUE(classes_key_exists(interface_key + u"\\TypeLib"));

    // The attributes belong to the library and are handed back with ReleaseTLibAttr. That happens
    // only after both UnRegisterTypeLib calls, which still read them.
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, LIBID_TestServer);
    EXPECT_EQ(attr->lcid, 0x409u);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    BSTR name = nullptr, doc = nullptr;
    // Index -1 asks for the documentation of the library itself rather than of one of its types.
    // The two strings belong to the caller.
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(name), u"TestServer");
    EXPECT_EQ(std::u16string(doc), u"Test server library");
    SysFreeString(name);
    SysFreeString(doc);
    EXPECT_EQ(lib->GetTypeInfoCount(), 2u);
    // With two types the valid indices are 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(lib->GetDocumentation(2, nullptr, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);

    EXPECT_EQ(UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                                attr->syskind),
              S_OK);
    // Checks the key above the version: removing the only version has to take the library's whole
    // entry with it.
    EXPECT_FALSE(classes_key_exists(u"TypeLib\\" + guid_text(LIBID_TestServer)));
    EXPECT_FALSE(classes_key_exists(interface_key));
    // A second removal finds nothing to delete and is reported as an error, unlike
    // DllUnregisterServer in the test server, which accepts a missing key.
    EXPECT_EQ(UnRegisterTypeLib(attr->guid, 1, 0, 0x409, SYS_WIN64), TYPE_E_REGISTRYACCESS);
    lib->ReleaseTLibAttr(attr);

    EXPECT_EQ(LoadTypeLibEx(u"/nonexistent/libnothing.so", REGKIND_NONE, lib.put()),
              TYPE_E_CANTLOADLIBRARY);
}

} // namespace

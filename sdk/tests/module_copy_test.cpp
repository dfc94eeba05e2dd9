// A module that compiles the SDK in keeps its copy to itself: loaded beside libORVSDI.so, its
// calls stay in the module and log through the module's own log, and it exports its entry point
// only.
#include "ORVSDI.h"
#include "velm/testsupport/testsupport.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

// The SDK's log to the debugger (every severity) for the logs opened from now on.
void log_sdk_to_debugger() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Bramel\\ORVSDI\\SDK\\Log", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD values[] = {1, 0};
    const WCHAR* names[] = {u"IdeOutDetail", u"IdeSeverityThrsh"};
    for (int i = 0; i < 2; ++i)
        RegSetValueExW(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[i]),
                       sizeof(DWORD));
    RegCloseKey(key);
}

TEST(SdkModule, CallsItsOwnCopyBesideTheSharedLibrary) {
    velm::testsupport::TempHome home("sdk");
    velm::testsupport::DebugCapture debugger;
    // The library's log opens without debugger output, the module's with it. A host that links
    // libORVSDI.so has it in the global scope, where a module's calls would look first. It stays
    // mapped, as in such a host, and so does libgomp, whose start-up allocations would count as
    // leaks in the sanitizer builds once unloaded.
    void* library = dlopen(ORVSDI_LIBRARY, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    ASSERT_NE(library, nullptr) << dlerror();
    log_sdk_to_debugger();
    HMODULE module = LoadLibraryA(SDK_PROBE_MODULE);
    ASSERT_NE(module, nullptr) << GetLastError();
    auto library_read =
        reinterpret_cast<BYTE (*)(ORVSDI_LUT*, LPCSTR)>(dlsym(library, "ORVSDI_ReadLUTFileA"));
    auto module_read = reinterpret_cast<BYTE (*)()>(GetProcAddress(module, "sdk_probe_read_lut"));
    ASSERT_NE(library_read, nullptr);
    ASSERT_NE(module_read, nullptr);

    EXPECT_EQ(library_read(nullptr, "unused.txt"), ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_FALSE(debugger.contains(u"pLUT is NULL")) << debugger.text();
    EXPECT_EQ(module_read(), ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(debugger.count(u"pLUT is NULL"), 1u) << debugger.text();

    FreeLibrary(module);
    dlclose(library);
}

TEST(SdkModule, ExportsItsEntryPointOnly) {
    const auto nm =
        velm::testsupport::run_process({"nm", "-D", "--defined-only", SDK_PROBE_MODULE});
    ASSERT_EQ(nm.status, 0) << nm.err;
    std::set<std::string> exported;
    std::istringstream lines(nm.out);
    for (std::string address, type, name; lines >> address >> type >> name;)
        if (!name.starts_with("__") && name != "_init" && name != "_fini")
            exported.insert(name);
    EXPECT_EQ(exported, std::set<std::string>{"sdk_probe_read_lut"});
}

} // namespace

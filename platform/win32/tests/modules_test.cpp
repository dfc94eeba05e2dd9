/*
 * Loads, queries and frees real shared libraries through the Win32 module calls and checks
 * handles, error codes and reference counts. The fixture gathers everything written to the
 * debugger output in one string, so attach and detach reports and the reasons for failed loads can
 * be read there in the order they happened. Loads are counted, and the tests free what they took:
 * a module left loaded would not attach again for the next test. The attach hook reads its
 * environment variable during the load, so it has to be set beforehand.
 */
#include <windows.h>
#include "velm/win32/debug_output.h"
#include "velm/win32/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace velm::win32;

namespace {

using AddFn = int (*)(int, int);
using HandleFn = HMODULE (*)();

// Captures the test module's attach and detach reports.
class Modules : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback holds a pointer to this fixture, so TearDown has to remove it before the
        // object goes away.
        set_debug_output_capture([this](std::u16string_view text) { hooks_ += to_utf8(text); });
    }
    void TearDown() override {
        set_debug_output_capture({});
        // Also reached when an assertion ends a test early, so a forced attach failure cannot leak
        // into the next test.
        unsetenv("VELM_TEST_MODULE_ATTACH");
    }

    std::string hooks_;
};

// The returned length does not count the terminator, so it is the length of the string. A null
// module stands for the program itself.
std::u16string module_path(HMODULE module) {
    WCHAR buffer[1024];
    DWORD n = GetModuleFileNameW(module, buffer, 1024);
    return std::u16string(buffer, n);
}

TEST_F(Modules, LoadRunsAttachOnceAndTheLastFreeRunsDetach) {
    HMODULE h = LoadLibraryW(u"velmtestmod.dll");
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(hooks_, "attach\n");
    // The exported function returns the handle that the attach hook stored, which lets the test
    // compare it with the one LoadLibraryW gave.
    auto self = reinterpret_cast<HandleFn>(GetProcAddress(h, "velm_test_module_handle"));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self(), h); // the hook got the module's own handle

    // The extension may be left out and case does not matter. This call takes a second reference
    // while GetModuleHandleW takes none, so two FreeLibrary calls follow and only the second one
    // detaches.
    EXPECT_EQ(LoadLibraryA("velmtestmod"), h);
    EXPECT_EQ(GetModuleHandleW(u"VELMTESTMOD.DLL"), h);
    EXPECT_EQ(hooks_, "attach\n");
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(hooks_, "attach\n");
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(hooks_, "attach\ndetach\n");

    h = LoadLibraryW(u"velmtestmod.dll"); // a new load attaches again
    EXPECT_EQ(hooks_, "attach\ndetach\nattach\n");
    EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(Modules, FailedAttachFailsTheLoad) {
    setenv("VELM_TEST_MODULE_ATTACH", "fail", 1);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"velmtestmod.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
    unsetenv("VELM_TEST_MODULE_ATTACH");
    HMODULE h = LoadLibraryW(u"velmtestmod.dll");
    ASSERT_NE(h, nullptr);
    // The hook reports before it fails, so the refused load leaves an "attach" of its own. No
    // "detach" follows it, since the module never finished attaching.
    EXPECT_EQ(hooks_, "attach\nattach\n");
    EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(Modules, ProcAddressesComeFromTheModuleItself) {
    HMODULE h = LoadLibraryW(u"velmtestmod.dll");
    ASSERT_NE(h, nullptr);
    auto add = reinterpret_cast<AddFn>(GetProcAddress(h, "velm_test_add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // OutputDebugStringA is something the module calls but does not export; a plain dlsym on its
    // handle would also search its dependencies and could find it. The last entry is an ordinal, a
    // number in place of a pointer, so it must be recognised before anything reads it as a string.
    for (const char* name : {"OutputDebugStringA", "velm_no_such_export",
                             reinterpret_cast<const char*>(uintptr_t(1))}) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(h, name), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    }
    EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(Modules, HandlesFromAddressesAndFileNames) {
    HMODULE h = LoadLibraryW(u"velmtestmod.dll");
    ASSERT_NE(h, nullptr);
    auto add = GetProcAddress(h, "velm_test_add");
    HMODULE found = nullptr;
    // With the unchanged-refcount flag this lookup takes no reference; the same call without it,
    // just below, takes one that has to be freed.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCWSTR>(add), &found));
    EXPECT_EQ(found, h);
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(add), &found));
    EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(&module_path), &found));
    EXPECT_EQ(found, GetModuleHandleW(nullptr));

    std::u16string path = module_path(h);
    EXPECT_TRUE(path.ends_with(u"/libvelmtestmod.so")) << to_utf8(path);
    auto dir = std::filesystem::path(to_utf8(path)).parent_path().string();
    // Another reference on the same module: the name is mapped to libvelmtestmod.so in that
    // directory, which is already loaded.
    EXPECT_EQ(LoadLibraryW(to_utf16(dir + "/velmtestmod.dll").c_str()), h); // a path
    EXPECT_EQ(GetModuleHandleW(to_utf16(dir + "/libvelmtestmod.so").c_str()), h);
    auto cwd = std::filesystem::current_path();
    // The current directory belongs to the whole process, so it is saved before and restored right
    // after the check.
    std::filesystem::current_path(dir);
    EXPECT_EQ(GetModuleHandleW(u".\\velmtestmod.dll"), h); // relative to the current directory
    std::filesystem::current_path(cwd);
    EXPECT_EQ(module_path(nullptr),
              to_utf16(std::filesystem::read_symlink("/proc/self/exe").string()));

    // Three references are held: the first load, the second GetModuleHandleExW and the load by
    // path. Two frees leave one, and the third detaches.
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(hooks_, "attach\n"); // the reference GetModuleHandleEx took is still held
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(hooks_, "attach\ndetach\n");
}

TEST_F(Modules, FileNamesAreTruncatedAsOnWindows) {
    WCHAR wide[8];
    SetLastError(0);
    // A size of 5 leaves room for four characters and the terminator. On truncation the return
    // value is the buffer size, 5, and not the four characters written.
    EXPECT_EQ(GetModuleFileNameW(nullptr, wide, 5), 5u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(wide), module_path(nullptr).substr(0, 4));
    char narrow[8];
    EXPECT_EQ(GetModuleFileNameA(nullptr, narrow, 3), 3u);
    EXPECT_EQ(std::string(narrow), to_utf8(module_path(nullptr)).substr(0, 2));
    // With no room even for a terminator, nothing is written and the result is 0.
    EXPECT_EQ(GetModuleFileNameW(nullptr, wide, 0), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

// A module of the tree exports its entry point and what it lists, nothing else.
TEST_F(Modules, TreeModuleExportsWhatItListsOnly) {
    HMODULE h = LoadLibraryW(u"velmtest_listed.dll");
    ASSERT_NE(h, nullptr) << GetLastError() << hooks_;
    // This file has no "lib" prefix, unlike libvelmtestmod.so, so the loader has to try the plain
    // name as well.
    EXPECT_TRUE(module_path(h).ends_with(u"/velmtest_listed.so")) << to_utf8(module_path(h));
    EXPECT_EQ(hooks_, "attach\n");
    EXPECT_NE(GetProcAddress(h, "velm_test_add"), nullptr);
    EXPECT_EQ(GetProcAddress(h, "velm_test_module_handle"), nullptr);
    EXPECT_TRUE(FreeLibrary(h));
}

// A module that does not load says why on the debugger output (the loader's text after the name
// asked for), with the error Windows gives for the cause.
TEST_F(Modules, FailedLoadsSayWhy) {
    const std::string not_elf = ::testing::TempDir() + "velm-not-a-module.so";
    // With a shorter file the loader would complain about the length and not about the header, and
    // the expected text would not match.
    std::ofstream(not_elf) << std::string(256, 'x'); // a file of text, longer than a header
    // The second module exists itself and only its dependency is missing, yet it gives the same
    // error as a missing module. An unresolved symbol counts as a missing procedure.
    const struct {
        std::u16string name;
        DWORD error;
        std::string says;
    } cases[] = {
        {u"velm-no-such-module.dll", ERROR_MOD_NOT_FOUND,
         "libvelm-no-such-module.so: cannot open shared object file"},
        {u"velmtestmod_needs_dep.dll", ERROR_MOD_NOT_FOUND,
         "libvelm_no_such_dep.so: cannot open shared object file"},
        {u"velmtestmod_undefined.dll", ERROR_PROC_NOT_FOUND,
         "undefined symbol: velm_test_missing_function"},
        {to_utf16(not_elf), ERROR_BAD_EXE_FORMAT, not_elf + ": invalid ELF header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8(c.name));
        // Each case must find its own message, not one left by the case before.
        hooks_.clear();
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.name.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_NE(hooks_.find("LoadLibrary(\"" + to_utf8(c.name) + "\"): "), std::string::npos)
            << hooks_;
        EXPECT_NE(hooks_.find(c.says), std::string::npos) << hooks_;
    }
    std::filesystem::remove(not_elf);
}

TEST_F(Modules, MissingModulesAndBadArguments) {
    int on_stack = 0;
    // A readable address that lies in no loaded module. It serves as a false handle and, further
    // down, as an address to look up.
    HMODULE bogus = reinterpret_cast<HMODULE>(&on_stack);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"velm-no-such-module.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryW(u"c:\\nowhere\\velm-no-such-module.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetModuleHandleW(u"velm-no-such-module.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(FreeLibrary(bogus));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(bogus, "x"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    // The handle is judged before the buffer: a size of 0 with a good handle would give
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetModuleFileNameW(bogus, nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));

    // Starts as a non-null value, so the null expected below proves that a failed lookup clears
    // the output.
    HMODULE found = bogus;
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                    reinterpret_cast<LPCWSTR>(&on_stack), &found));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(GetModuleHandleExW(0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // Pinning a module and leaving its count alone contradict each other, so the pair is refused.
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN |
                                        GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    nullptr, &found));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(FreeLibrary(GetModuleHandleW(nullptr))); // the program is never unloaded
}

} // namespace

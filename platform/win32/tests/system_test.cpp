/*
 * Checks what the process can learn about its system: the reported Windows version, its command
 * line, environment variables, memory, processors and computer name. The version tests change
 * process-wide state through VELMORA_WINVER and set_windows_version, so their fixture undoes both
 * after each test. Several calls share a size protocol in which the caller states a structure or
 * buffer size first, and the tests cover sizes that are right and wrong.
 */
#include <windows.h>
#include "velm/win32/system.h"
#include "velm/win32/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

using namespace velm::win32;

namespace {

// The version hook and the variable both outlive a test body, so teardown clears them even if an
// assertion ended the test early.
class Version : public ::testing::Test {
protected:
    void TearDown() override {
        set_windows_version(std::nullopt);
        unsetenv("VELMORA_WINVER");
    }
};

OSVERSIONINFOEXW version_ex() {
    OSVERSIONINFOEXW info{};
    // The size field must be filled in before the call, since it tells the function which
    // structure lies behind the base pointer.
    info.dwOSVersionInfoSize = sizeof info;
    EXPECT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)));
    return info;
}

TEST_F(Version, DefaultEnvironmentAndHook) {
    unsetenv("VELMORA_WINVER");
    OSVERSIONINFOEXW info = version_ex();
    // Major 6 and minor 1 fold into 6 * 10 + 1 = 61.
    EXPECT_EQ(info.dwMajorVersion * 10 + info.dwMinorVersion, 61u);
    EXPECT_EQ(info.dwBuildNumber, 7601u);
    EXPECT_EQ(info.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.wProductType, VER_NT_WORKSTATION);

    // The variable takes effect without a restart, so it is not read just once for the whole
    // process.
    setenv("VELMORA_WINVER", "5.1", 1);
    EXPECT_EQ(version_ex().dwMajorVersion * 10 + version_ex().dwMinorVersion, 51u);
    setenv("VELMORA_WINVER", "six", 1);
    EXPECT_EQ(version_ex().dwMinorVersion, 1u); // unreadable: the default

    // The variable still holds the unreadable text, and the hook's 10.0 is reported instead of the
    // default.
    set_windows_version(WindowsVersion{10, 0});
    OSVERSIONINFOA narrow{};
    narrow.dwOSVersionInfoSize = sizeof narrow;
    ASSERT_TRUE(GetVersionExA(&narrow));
    EXPECT_EQ(narrow.dwMajorVersion, 10u);
    EXPECT_EQ(narrow.dwMinorVersion, 0u);
}

TEST_F(Version, WrongStructureSizeFails) {
    OSVERSIONINFOW info{};
    // Four bytes too few match neither the plain nor the extended structure.
    info.dwOSVersionInfoSize = sizeof info - 4;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(&info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(GetVersionExW(nullptr));
}

TEST(CommandLine, ArgumentsAreQuotedAsWindowsSplitsThem) {
    struct Case {
        std::vector<std::u16string> args;
        std::u16string line;
    } cases[] = {
        {{u"prog", u"plain"}, u"prog plain"},
        {{u"C:\\Program Files\\Velmora.exe", u""}, u"\"C:\\Program Files\\Velmora.exe\" \"\""},
        {{u"a\"b", u"c\\\"d"}, u"\"a\\\"b\" \"c\\\\\\\"d\""},
        {{u"tab\there", u"dir\\ with\\"}, u"\"tab\there\" \"dir\\ with\\\\\""},
        {{u"back\\slash"}, u"back\\slash"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(join_command_line(c.args), c.line) << to_utf8(c.line);
}

TEST(CommandLine, IsTheProcessCommandLine) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::u16string> args;
    // The kernel ends each argument with a NUL, so splitting at every NUL keeps empty arguments
    // too.
    for (size_t start = 0, end; (end = raw.find('\0', start)) != raw.npos; start = end + 1)
        args.push_back(to_utf16(raw.substr(start, end - start)));
    EXPECT_EQ(wview(GetCommandLineW()), join_command_line(args));
    EXPECT_EQ(std::string(GetCommandLineA()), to_utf8(join_command_line(args)));
    EXPECT_EQ(GetCommandLineW(), GetCommandLineW()); // one buffer for the process
}

TEST(Environment, BufferSizesAndMissingVariables) {
    setenv("VELM_SYSTEM_TEST_VAR", "wert", 1);
    WCHAR buffer[8];
    // Success returns the length without the terminator, here 4, while a buffer that is too small
    // returns the size needed with it, 5. A caller compares the result with its capacity to tell
    // them apart.
    EXPECT_EQ(GetEnvironmentVariableW(u"VELM_SYSTEM_TEST_VAR", buffer, 8), 4u);
    EXPECT_EQ(std::u16string(buffer), u"wert");
    EXPECT_EQ(GetEnvironmentVariableW(u"velm_system_test_var", buffer, 8), 4u); // any case
    EXPECT_EQ(GetEnvironmentVariableW(u"VELM_SYSTEM_TEST_VAR", buffer, 4), 5u); // size with NUL
    EXPECT_EQ(GetEnvironmentVariableW(u"VELM_SYSTEM_TEST_VAR", nullptr, 0), 5u);
    unsetenv("VELM_SYSTEM_TEST_VAR");
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(u"VELM_SYSTEM_TEST_VAR", buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));
    EXPECT_EQ(GetEnvironmentVariableW(nullptr, buffer, 8), 0u);
}

TEST(SystemInfo, PagesProcessorsMemoryAndName) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwPageSize, DWORD(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(info.dwAllocationGranularity, 0x10000u);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_NE(info.dwActiveProcessorMask, 0u);

    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_LT(status.ullAvailVirtual, status.ullTotalVirtual);
    status.dwLength = 8;
    EXPECT_FALSE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    WCHAR name[MAX_COMPUTERNAME_LENGTH + 1];
    // The size goes in as capacity and comes back changed. The failed call stores the space needed
    // with the terminator, and the successful one stores the length without it, hence the
    // difference of one.
    DWORD size = 1;
    EXPECT_FALSE(GetComputerNameW(name, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUFFER_OVERFLOW));
    DWORD needed = size;
    ASSERT_TRUE(GetComputerNameW(name, &size));
    EXPECT_EQ(size + 1, needed);
    EXPECT_LE(size, DWORD(MAX_COMPUTERNAME_LENGTH));

    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    // Each call returns the mode it replaces, so this one both reads back the test value and
    // restores the earlier mode.
    EXPECT_EQ(SetErrorMode(previous), UINT(SEM_FAILCRITICALERRORS));
}

} // namespace

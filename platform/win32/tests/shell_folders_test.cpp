/*
 * Checks that SHGetFolderPathW turns folder codes into paths on drive C and that map_path leads
 * from those paths to real host directories. The fixture sets VELMORA_HOME and USER before the
 * test body asks for a folder, because the expected strings contain that user name. Its teardown
 * then removes the whole tree.
 */
#include <windows.h>
#include <shlobj.h>
#include "velm/win32/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace velm::win32;

namespace {

class ShellFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's tree.
        home =
            std::filesystem::temp_directory_path() / ("velm_shell_" + std::to_string(::getpid()));
        setenv("VELMORA_HOME", home.c_str(), 1);
        setenv("USER", "tester", 1);
    }
    void TearDown() override { std::filesystem::remove_all(home); }
    std::filesystem::path home;
};

TEST_F(ShellFolders, FoldersAreOnDriveCAndExist) {
    struct Case {
        int csidl;
        std::u16string path;
    } cases[] = {
        {CSIDL_DESKTOP, u"C:\\Users\\tester\\Desktop"},
        {CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, u"C:\\Users\\tester\\AppData\\Local"},
        {CSIDL_APPDATA, u"C:\\Users\\tester\\AppData\\Roaming"},
        {CSIDL_PERSONAL, u"C:\\Users\\tester\\Documents"},
        {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
    };
    for (const auto& c : cases) {
        WCHAR buffer[MAX_PATH] = {};
        ASSERT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, buffer), S_OK);
        EXPECT_EQ(std::u16string(buffer), c.path);
        EXPECT_TRUE(std::filesystem::is_directory(map_path(c.path)));
    }
    WCHAR buffer[MAX_PATH];
    // An unknown folder code and a null buffer both end in E_INVALIDARG.
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7f, nullptr, 0, buffer), E_INVALIDARG);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOP, nullptr, 0, nullptr), E_INVALIDARG);
}

} // namespace

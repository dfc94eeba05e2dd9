// A crash writes <local application data>\Bramel\Dump\<program>_YYYYMMDDhhmmss.dmp and the
// process still dies of its signal. The fault happens in a child: this same test program, run
// with the child's test only.
#include "app/velmora_app.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

TEST(CrashChild, Faults) {
    if (!getenv("VELM_CRASH_CHILD"))
        GTEST_SKIP() << "run by CrashDump";
    PrepareCrashDump();
    SetUnhandledExceptionFilter(WriteCrashDump);
    // A raised fault: the sanitizers end the process themselves on a real null store.
    raise(SIGSEGV);
}

TEST(CrashDump, FaultLeavesAMinidumpAndTheSignalStillEndsTheProcess) {
    char pattern[] = "/tmp/velm_crash_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    setenv("VELMORA_HOME", pattern, 1);
    setenv("VELM_CRASH_CHILD", "1", 1);
    setenv("LD_LIBRARY_PATH", DBGHELP_DIR, 1);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=CrashChild.Faults";
    char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ), 0);
    unsetenv("VELM_CRASH_CHILD");
    unsetenv("VELMORA_HOME");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    std::vector<fs::path> dumps;
    for (const auto& entry : fs::recursive_directory_iterator(home / "drive_c"))
        if (entry.path().extension() == ".dmp")
            dumps.push_back(entry.path());
    ASSERT_EQ(dumps.size(), 1u);
    const std::string name = dumps[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(viewer_app_tests_\d{14}\.dmp)"))) << name;
    EXPECT_TRUE(dumps[0].parent_path().string().ends_with("AppData/Local/Bramel/Dump")) << dumps[0];
    std::ifstream in(dumps[0], std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "MDMP");
    std::error_code ec;
    fs::remove_all(home, ec);
}

} // namespace

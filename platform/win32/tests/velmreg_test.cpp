// Runs the built velmreg program against a temporary VELMORA_HOME.
#include <windows.h>
#include "velm/win32/registry.h"
#include "velm/win32/text.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace velm::win32;

namespace {

constexpr char kParameters[] = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\VELMKD\\Parameters";

struct Run {
    int exit_code = -1;
    std::string output; // stdout and stderr
};

Run velmreg(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0)
        return {};
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv{const_cast<char*>(VELMREG_PATH)};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(VELMREG_PATH, argv.data());
        _exit(127);
    }
    close(out[1]);
    Run run;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class Velmreg : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velm-velmreg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("VELMORA_HOME", pattern, 1);
        registry::reset_store();
    }
    void TearDown() override {
        registry::reset_store();
        unsetenv("VELMORA_HOME");
        std::filesystem::remove_all(home_);
    }

    std::vector<registry::Value> values_of(const std::u16string& path) {
        registry::KeyId key = 0;
        std::vector<registry::Value> values;
        EXPECT_EQ(registry::open_key(path, &key), ERROR_SUCCESS);
        registry::Value v;
        for (DWORD i = 0; registry::enum_value(key, i, &v) == ERROR_SUCCESS; ++i)
            values.push_back(v);
        return values;
    }

    std::filesystem::path home_;
};

std::vector<BYTE> bytes(std::u16string_view text) {
    auto* p = reinterpret_cast<const BYTE*>(text.data());
    return {p, p + text.size() * 2};
}

std::vector<BYTE> with_nul(std::u16string_view text) {
    auto b = bytes(text);
    b.insert(b.end(), {0, 0});
    return b;
}

TEST_F(Velmreg, AddQueryAndDeleteValuesAndKeys) {
    auto add = velmreg({"add", kParameters, "/v", "LogLevel", "/t", "REG_DWORD", "/d", "0x20001"});
    ASSERT_EQ(add.exit_code, 0) << add.output;
    auto query = velmreg({"query", kParameters, "/v", "loglevel"});
    EXPECT_EQ(query.exit_code, 0);
    EXPECT_NE(query.output.find("LogLevel    REG_DWORD    0x20001"), std::string::npos)
        << query.output;

    DWORD value = 0, size = 4;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Services\\VELMKD\\Parameters", 0, KEY_READ,
                            &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"LogLevel", nullptr, nullptr, (BYTE*)&value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 0x20001u);

    auto again = velmreg({"add", kParameters, "/v", "LogLevel", "/t", "REG_DWORD", "/d", "7"});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.output.find("/f"), std::string::npos) << again.output;
    EXPECT_EQ(velmreg({"add", kParameters, "/v", "LogLevel", "/t", "REG_DWORD", "/d", "7", "/f"})
                  .exit_code,
              0);
    EXPECT_EQ(RegQueryValueExW(key, u"LogLevel", nullptr, nullptr, (BYTE*)&value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);

    EXPECT_EQ(velmreg({"delete", kParameters, "/v", "LogLevel"}).exit_code, 0);
    auto missing = velmreg({"query", kParameters, "/v", "LogLevel"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.output.find("not found"), std::string::npos) << missing.output;
    EXPECT_EQ(velmreg({"delete", "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet"}).exit_code, 0);
    EXPECT_EQ(RegQueryValueExW(key, u"LogLevel", nullptr, nullptr, nullptr, &size),
              ERROR_KEY_DELETED);
    RegCloseKey(key);
}

// Every type, and data that no typed form writes back byte for byte, survives export, delete
// and import unchanged.
TEST_F(Velmreg, ExportAndImportRoundTripEveryValue) {
    const std::u16string path = u"HKEY_CURRENT_USER\\Software\\Bramel\\Velmora";
    DWORD dword = 0x00020001;
    ULONGLONG qword = 0x1122334455667788ull;
    std::vector<registry::Value> values = {
        {u"Dword", REG_DWORD, {BYTE(dword), BYTE(dword >> 8), BYTE(dword >> 16), 0}},
        {u"Qword", REG_QWORD, std::vector<BYTE>((BYTE*)&qword, (BYTE*)&qword + 8)},
        {u"Text", REG_SZ, with_nul(u"C:\\Users\\\"Grüße\"\t\U0001F600")},
        {u"", REG_SZ, with_nul(u"default")},
        {u"Expand", REG_EXPAND_SZ, with_nul(u"%TEMP%\\a")},
        {u"Multi", REG_MULTI_SZ, bytes(std::u16string_view(u"one\0two\0\0", 9))},
        {u"EmptyMulti", REG_MULTI_SZ, bytes(std::u16string_view(u"\0", 1))},
        {u"Binary", REG_BINARY, {0x00, 0xFF, 0x10}},
        {u"None", REG_NONE, {}},
        {u"Unterminated", REG_SZ, bytes(u"abc")},
        {u"ShortDword", REG_DWORD, {1, 2, 3}},
        {u"OddType", 0x1234, {9, 8}},
        {u"Lone\xD800Surrogate \"quoted\" \\", REG_SZ, with_nul(u"x")},
    };
    registry::KeyId key = 0, sub = 0;
    ASSERT_EQ(registry::create_key(path, &key), ERROR_SUCCESS);
    for (const auto& v : values)
        ASSERT_EQ(registry::set_value(key, v.name, v.type, v.data.data(), v.data.size()),
                  ERROR_SUCCESS);
    ASSERT_EQ(registry::create_subkey(key, u"Settings\\AVI", &sub), ERROR_SUCCESS);
    ASSERT_EQ(registry::set_value(sub, u"FPS", REG_DWORD, &dword, 4), ERROR_SUCCESS);

    auto file = (home_ / "velmora.reg").string();
    auto exported = velmreg({"export", "HKCU\\Software\\Bramel", file});
    ASSERT_EQ(exported.exit_code, 0) << exported.output;
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_NE(text.str().find("\"Dword\"=REG_DWORD:0x00020001\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("[HKEY_CURRENT_USER\\Software\\Bramel\\Velmora\\Settings\\AVI]"),
              std::string::npos);

    ASSERT_EQ(velmreg({"delete", "HKCU\\Software\\Bramel"}).exit_code, 0);
    EXPECT_EQ(registry::open_key(path, &key), ERROR_FILE_NOT_FOUND);
    auto imported = velmreg({"import", file});
    ASSERT_EQ(imported.exit_code, 0) << imported.output;

    auto back = values_of(path);
    ASSERT_EQ(back.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back[i].name, values[i].name) << i;
        EXPECT_EQ(back[i].type, values[i].type) << i;
        EXPECT_EQ(back[i].data, values[i].data) << i;
    }
    EXPECT_EQ(values_of(path + u"\\Settings\\AVI").size(), 1u);
}

TEST_F(Velmreg, BadInputFailsWithAMessage) {
    auto bad_file = (home_ / "bad.reg").string();
    std::ofstream(bad_file) << "[HKCU\\Software\\X]\n\"V\"=REG_DWORD:zz\n";
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "no command"},
        {{"frobnicate", kParameters}, "unknown command"},
        {{"query"}, "needs KEY"},
        {{"query", "HKXX\\Software"}, "unknown root key"},
        {{"add", kParameters, "/v", "V", "/t", "REG_FOO"}, "unknown type"},
        {{"add", kParameters, "/v", "V", "/t", "REG_DWORD", "/d", "12x"}, "not a REG_DWORD"},
        {{"add", kParameters, "/v", "V", "/t", "REG_DWORD", "/d", "0x100000000"}, "not a"},
        {{"add", kParameters, "/v"}, "needs a value"},
        {{"add", kParameters, "/x"}, "unknown option"},
        {{"query", "HKCU\\Software\\Missing"}, "not found"},
        {{"export", kParameters}, "needs KEY and FILE"},
        {{"import", bad_file}, "line 2"},
        {{"import", (home_ / "missing.reg").string()}, "cannot read"},
    };
    for (const auto& c : cases) {
        auto run = velmreg(c.args);
        EXPECT_EQ(run.exit_code, 1) << c.message;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    registry::KeyId key = 0;
    EXPECT_EQ(registry::open_key(u"HKCU\\Software\\X", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(velmreg({"--help"}).exit_code, 0);
}

} // namespace

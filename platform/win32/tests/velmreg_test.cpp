// Runs the built velmreg program against a temporary VELMORA_HOME.
#include <windows.h>
#include "velm/win32/registry.h"
#include "velm/win32/text.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace velm::win32;
using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

// Drives the velmreg program end to end: the tests start it as a child process, then check its
// exit status, its printed text and the registry it leaves behind. The fixture points VELMORA_HOME
// at a fresh temporary directory, which the child inherits, so velmreg and the registry functions
// called in this process work on the same store. Tests usually prepare keys in-process, run a
// command, and read the result back through expect_values(). Registry data and .reg files are
// built as raw bytes, so that terminators, odd lengths and encodings are exactly what a test asks
// for.
constexpr char kParameters[] = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\VELMKD\\Parameters";

// What one child process left behind. exit_code stays -1 when no pipe could be made or when the
// child ended by a signal, so it matches neither the 0 nor the 1 the tests expect.
struct Run {
    int exit_code = -1;
    std::string output; // stdout and stderr
};

// Forks, sends both output streams of the child into one pipe, reads it to the end and then
// collects the exit status. The arguments are taken by value because execv wants writable char
// pointers; they point into this copy, which lives until the exec.
Run velmreg(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0)
        return {};
    pid_t child = fork();
    if (child == 0) {
        // Both streams share the pipe, so tests can look for a message without knowing which
        // stream it was written to.
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv{const_cast<char*>(VELMREG_PATH)};
        for (auto& a : args)
            argv.push_back(a.data());
        // execv finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        execv(VELMREG_PATH, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream flushing that
        // the forked copy of the test program would otherwise repeat, and 127 differs from the
        // codes 0 and 1 that the tests expect of velmreg.
        _exit(127);
    }
    // The parent must drop its own write end before reading: while a write end is open the pipe
    // has no end of file, and the loop below would wait forever.
    close(out[1]);
    Run run;
    char buffer[4096];
    // Reads until end of file or an error, and does so before waitpid. A child with more output
    // than the pipe holds would otherwise block on its write while the parent waited for its exit.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Gives a test its own registry directory. VELMORA_HOME is process-wide state, so tests of this
// fixture cannot run side by side in threads of one process.
class Velmreg : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array;
        // afterwards it holds the name of the created directory.
        char pattern[] = "/tmp/velm-velmreg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        // Set before the store is reset and before a child starts; execv passes the environment
        // on, which is how velmreg finds this directory.
        setenv("VELMORA_HOME", pattern, 1);
        registry::reset_store();
    }
    void TearDown() override {
        // Reset while the directory and the variable still exist; the directory is removed last.
        registry::reset_store();
        unsetenv("VELMORA_HOME");
        std::filesystem::remove_all(home_);
    }

    // The key's values, in order, are the expected ones.
    void expect_values(const std::u16string& path, const std::vector<registry::Value>& expected) {
        // Compares by position, so the order of enumeration counts as well as the contents. The
        // size check is fatal because the loop indexes both vectors; it ends this helper but not
        // the calling test.
        auto back = values_of(path);
        ASSERT_EQ(back.size(), expected.size()) << to_utf8(path);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(back[i].name, expected[i].name) << i;
            EXPECT_EQ(back[i].type, expected[i].type) << to_utf8(back[i].name);
            EXPECT_EQ(back[i].data, expected[i].data) << to_utf8(back[i].name);
        }
    }

    // Enumerates from index 0 until enum_value() returns something other than ERROR_SUCCESS. A key
    // that does not open is recorded with EXPECT, since the fatal ASSERT macros cannot be used in
    // a function that returns a value.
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

// The text's UTF-16 units as they lie in memory, two bytes each, with no terminator added: u"abc"
// gives 61 00 62 00 63 00 on a little-endian machine. Embedded NULs survive if the view was built
// with an explicit length.
std::vector<BYTE> bytes(std::u16string_view text) {
    auto* p = reinterpret_cast<const BYTE*>(text.data());
    return {p, p + text.size() * 2};
}

// Adds one UTF-16 NUL, which is two zero bytes: u"x" becomes four bytes, the size the import test
// passes for its "Stale" value.
std::vector<BYTE> with_nul(std::u16string_view text) {
    auto b = bytes(text);
    b.insert(b.end(), {0, 0});
    return b;
}

// A version 5.00 file's bytes: UTF-16LE after a byte order mark.
std::string utf16_file(std::u16string_view text) {
    // Writes the low byte first whatever the machine's byte order, so '[' becomes 5B 00. Code that
    // searches inside a file must cut off the two mark bytes first.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

// "\a\a...": levels components to append to a key path.
std::u16string deep(size_t levels) {
    // The result starts with a backslash, so it can follow a key path directly; deep(2) is "\a\a"
    // and deep(0) is empty.
    std::u16string path;
    for (size_t i = 0; i < levels; ++i)
        path += u"\\a";
    return path;
}

// Binary mode keeps the UTF-16 bytes and line ends as they are. A file that cannot be opened
// yields an empty string, which then fails the caller's check.
std::string slurp(const std::filesystem::path& path) {
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

TEST_F(Velmreg, AddQueryAndDeleteValuesAndKeys) {
    auto add = velmreg({"add", kParameters, "/v", "LogLevel", "/t", "REG_DWORD", "/d", "0x20001"});
    ASSERT_EQ(add.exit_code, 0) << add.output;
    // Asks in lower case for a value added as "LogLevel": the name must match regardless of case,
    // and the output must show the stored spelling.
    auto query = velmreg({"query", kParameters, "/v", "loglevel"});
    EXPECT_EQ(query.exit_code, 0);
    EXPECT_NE(query.output.find("LogLevel    REG_DWORD    0x20001"), std::string::npos)
        << query.output;

    // size is the buffer's capacity on the way in and the data's length on the way out. The key
    // opened here stays open through the commands below, to show what a long-lived handle sees.
    DWORD value = 0, size = 4;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Services\\VELMKD\\Parameters", 0, KEY_READ,
                            &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"LogLevel", nullptr, nullptr, (BYTE*)&value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 0x20001u);

    // Adding over an existing value without /f has to exit with 1 and mention the option; the same
    // command with /f then replaces the data.
    auto again = velmreg({"add", kParameters, "/v", "LogLevel", "/t", "REG_DWORD", "/d", "7"});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.output.find("/f"), std::string::npos) << again.output;
    EXPECT_EQ(velmreg({"add", kParameters, "/v", "LogLevel", "/t", "REG_DWORD", "/d", "7", "/f"})
                  .exit_code,
              0);
    // Reads through the handle opened before the second write, so a change made by another process
    // must be visible without reopening the key.
    EXPECT_EQ(RegQueryValueExW(key, u"LogLevel", nullptr, nullptr, (BYTE*)&value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);

    EXPECT_EQ(velmreg({"delete", kParameters, "/v", "LogLevel"}).exit_code, 0);
    auto missing = velmreg({"query", kParameters, "/v", "LogLevel"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.output.find("not found"), std::string::npos) << missing.output;
    // Deletes an ancestor of the open key, this time with the long root name. The handle must then
    // report ERROR_KEY_DELETED rather than a missing value, and it still has to be closed.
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
    // The order matters, because expect_values() compares by index after the import. Several
    // entries do not fit their type: "Unterminated" lacks its NUL, "ShortDword" has three bytes,
    // "OddLength" ends in half a unit. Texts with embedded NULs carry an explicit length, as a
    // view of the bare literal would end at the first one; "one", "two" and their three NULs make
    // 9 units.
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
        {u"LineBreak", REG_SZ, with_nul(u"a\r\nb")},
        {u"InnerNul", REG_SZ, bytes(std::u16string_view(u"a\0b\0", 4))},
        {u"OddLength", REG_SZ, {0x61, 0x00, 0x00}},
        {u"Long", REG_BINARY, std::vector<BYTE>(100, 0xAB)},
    };
    registry::KeyId key = 0, sub = 0;
    ASSERT_EQ(registry::create_key(path, &key), ERROR_SUCCESS);
    for (const auto& v : values)
        ASSERT_EQ(registry::set_value(key, v.name, v.type, v.data.data(), v.data.size()),
                  ERROR_SUCCESS);
    // Creates both levels in one call, so the export also has to walk down into nested keys.
    ASSERT_EQ(registry::create_subkey(key, u"Settings\\AVI", &sub), ERROR_SUCCESS);
    ASSERT_EQ(registry::set_value(sub, u"FPS", REG_DWORD, &dword, 4), ERROR_SUCCESS);

    auto file = (home_ / "velmora.reg").string();
    auto exported = velmreg({"export", "HKCU\\Software\\Bramel", file});
    ASSERT_EQ(exported.exit_code, 0) << exported.output;
    const std::string text = slurp(file);
    ASSERT_TRUE(text.starts_with(utf16_file(u"Windows Registry Editor Version 5.00\r\n\r\n[")));
    // The leading line break ties a match to the start of a line, and substr(2) drops the byte
    // order mark that utf16_file() puts first. "Unterminated" must fall back to hex(1), since a
    // quoted string would gain a NUL on import. The type number is written in hexadecimal: 0x1234
    // gives hex(1234).
    for (std::u16string_view line : {
             u"[HKEY_CURRENT_USER\\Software\\Bramel\\Velmora\\Settings\\AVI]\r\n",
             u"\r\n\"Dword\"=dword:00020001\r\n",
             u"\r\n\"Qword\"=hex(b):88,77,66,55,44,33,22,11\r\n",
             u"\r\n@=\"default\"\r\n",
             u"\r\n\"Text\"=\"C:\\\\Users\\\\\\\"Grüße\\\"\t\U0001F600\"\r\n",
             u"\r\n\"Unterminated\"=hex(1):61,00,62,00,63,00\r\n",
             u"\r\n\"OddType\"=hex(1234):09,08\r\n",
         })
        EXPECT_NE(text.find(utf16_file(line).substr(2)), std::string::npos) << to_utf8(line);

    // The tree has to be gone before the import; otherwise the values compared below could be the
    // ones set at the start.
    ASSERT_EQ(velmreg({"delete", "HKCU\\Software\\Bramel"}).exit_code, 0);
    EXPECT_EQ(registry::open_key(path, &key), ERROR_FILE_NOT_FOUND);
    auto imported = velmreg({"import", file});
    ASSERT_EQ(imported.exit_code, 0) << imported.output;

    expect_values(path, values);
    EXPECT_EQ(values_of(path + u"\\Settings\\AVI").size(), 1u);
}

// A file the registry editor wrote on Windows: every data form, escapes, a continued line and
// both kinds of deletion.
TEST_F(Velmreg, ImportsAFileOfTheWindowsRegistryEditor) {
    const std::u16string path = u"HKEY_CURRENT_USER\\Software\\Bramel\\Velmora";
    registry::KeyId key = 0, old = 0;
    ASSERT_EQ(registry::create_key(path, &key), ERROR_SUCCESS);
    // "Stale" and the Old\Deeper subkey exist so that the file's two kinds of deletion have
    // something to remove; Old is not empty, so its whole tree must go.
    ASSERT_EQ(registry::set_value(key, u"Stale", REG_SZ, with_nul(u"x").data(), 4), ERROR_SUCCESS);
    ASSERT_EQ(registry::create_subkey(key, u"Old\\Deeper", &old), ERROR_SUCCESS);
    auto file = home_ / "windows.reg";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // velmreg opens it. "Blob" continues on an indented line and must yield 00 ff 10, "Small" has
    // an upper-case keyword and two digits instead of eight, and deleting "NeverThere", which does
    // not exist, must not fail the import.
    std::ofstream(file, std::ios::binary)
        << utf16_file(u"Windows Registry Editor Version 5.00\r\n"
                      u"\r\n"
                      u"; exported on Windows\r\n"
                      u"[HKEY_CURRENT_USER\\Software\\Bramel\\Velmora]\r\n"
                      u"@=\"default\"\r\n"
                      u"\"Quote\\\"And\\\\Slash\"=\"C:\\\\Program Files\\\\\\\"Velmora\\\"\"\r\n"
                      u"\"LogLevel\"=dword:00020001\r\n"
                      u"\"Small\"=DWORD:1f\r\n"
                      u"\"Blob\"=hex:00,ff,\\\r\n"
                      u"  10\r\n"
                      u"\"Expand\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\r\n"
                      u"\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
                      u"\"Qword\"=hex(b):88,77,66,55,44,33,22,11\r\n"
                      u"\"Empty\"=hex(0):\r\n"
                      u"\"Stale\"=-\r\n"
                      u"\"NeverThere\"=-\r\n"
                      u"\"Grüße\U0001F600\"=\"ünïcode\"\r\n"
                      u"\r\n"
                      u"[-HKEY_CURRENT_USER\\Software\\Bramel\\Velmora\\Old]\r\n"
                      u"\r\n"
                      u"[HKEY_CURRENT_USER\\Software\\Bramel\\Velmora\\New]\r\n");
    auto run = velmreg({"import", file.string()});
    ASSERT_EQ(run.exit_code, 0) << run.output;

    ULONGLONG qword = 0x1122334455667788ull;
    // In file order, without "Stale". dword:00020001 is stored low byte first as 01 00 02 00, and
    // the ten bytes of "Multi" are the five units a, NUL, b, NUL, NUL.
    const std::vector<registry::Value> expected = {
        {u"", REG_SZ, with_nul(u"default")},
        {u"Quote\"And\\Slash", REG_SZ, with_nul(u"C:\\Program Files\\\"Velmora\"")},
        {u"LogLevel", REG_DWORD, {0x01, 0x00, 0x02, 0x00}},
        {u"Small", REG_DWORD, {0x1f, 0, 0, 0}},
        {u"Blob", REG_BINARY, {0x00, 0xFF, 0x10}},
        {u"Expand", REG_EXPAND_SZ, with_nul(u"%TEMP%")},
        {u"Multi", REG_MULTI_SZ, bytes(std::u16string_view(u"a\0b\0\0", 5))},
        {u"Qword", REG_QWORD, std::vector<BYTE>((BYTE*)&qword, (BYTE*)&qword + 8)},
        {u"Empty", REG_NONE, {}},
        {u"Grüße\U0001F600", REG_SZ, with_nul(u"ünïcode")},
    };
    expect_values(path, expected);
    // A section header with a minus removes the key, while a plain header with no values under it
    // still creates one.
    EXPECT_EQ(registry::open_key(path + u"\\Old", &old), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry::open_key(path + u"\\New", &old), ERROR_SUCCESS);
}

// REGEDIT4 files are ANSI text, and so are the strings of their hex(1), hex(2) and hex(7) data;
// files of earlier velmreg exports still import.
TEST_F(Velmreg, ImportsRegedit4AndEarlierExports) {
    // One input file and the values it must produce. In the first, é is the two bytes C3 A9 inside
    // quotes but the single byte E9 in hex(1) data, and the data bytes widen to UTF-16. In the
    // second, the type number in hex( ) is decimal: 4660 is 0x1234, unlike in version 5.00 files.
    struct Case {
        const char* text;
        std::vector<registry::Value> values;
    } cases[] = {
        {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Bramel]\n"
         "\"Text\"=\"caf\xC3\xA9\"\n"
         "\"Expand\"=hex(2):25,54,45,4d,50,25,00\n"
         "\"Latin\"=hex(1):63,61,66,e9,00\n",
         {{u"Text", REG_SZ, with_nul(u"café")},
          {u"Expand", REG_EXPAND_SZ, with_nul(u"%TEMP%")},
          {u"Latin", REG_SZ, with_nul(u"café")}}},
        {"; velmreg export\n[HKEY_CURRENT_USER\\Software\\Bramel]\n"
         "\"Dword\"=REG_DWORD:0x00000007\n"
         "\"Text\"=REG_SZ:\"a\\u0001\"\n"
         "\"Odd\"=hex(4660):09,08\n",
         {{u"Dword", REG_DWORD, {7, 0, 0, 0}},
          {u"Text", REG_SZ, with_nul(u"a\x01")},
          {u"Odd", 0x1234, {9, 8}}}},
    };
    auto file = home_ / "in.reg";
    for (const auto& c : cases) {
        // Values left from the previous case would upset the count in expect_values(). The exit
        // code is ignored, as the first pass has no such key to delete.
        velmreg({"delete", "HKCU\\Software\\Bramel"}); // the previous case's key
        std::ofstream(file, std::ios::binary) << c.text;
        auto run = velmreg({"import", file.string()});
        ASSERT_EQ(run.exit_code, 0) << run.output;
        expect_values(u"HKCU\\Software\\Bramel", c.values);
    }
}

// Exports read the tree in one transaction while another process deletes and creates subkeys.
TEST_F(Velmreg, ExportWhileSubkeysComeAndGo) {
    registry::KeyId root = 0;
    ASSERT_EQ(registry::create_key(u"HKCU\\Software\\Churn", &root), ERROR_SUCCESS);
    // Creates or refills K<i> with 30 values, V0 to V29, whose data is their own number. The main
    // thread calls it before the churn thread starts; after that only the churn thread does.
    auto make = [&](int i) { // a key with many values takes long to read value by value
        registry::KeyId sub = 0;
        registry::create_subkey(root, u"K" + to_utf16(std::to_string(i)), &sub);
        for (DWORD v = 0; v < 30; ++v)
            registry::set_value(sub, u"V" + to_utf16(std::to_string(v)), REG_DWORD, &v, 4);
    };
    constexpr int kKeys = 8;
    for (int i = 0; i < kKeys; ++i)
        make(i);
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        // Cycles through K0 to K7, deleting a key and building it again, so an export can start at
        // a moment when a key is gone or half filled.
        for (int i = 0; !stop; i = (i + 1) % kKeys) {
            registry::KeyId sub = 0;
            if (registry::open_subkey(root, u"K" + to_utf16(std::to_string(i)), &sub) ==
                ERROR_SUCCESS)
                registry::delete_tree(sub, true);
            make(i);
        }
    });
    auto file = (home_ / "churn.reg").string();
    // Checks the exit code alone, since the contents depend on timing. EXPECT is needed here: a
    // fatal ASSERT would leave the test with the thread still joinable, and its destructor would
    // then end the whole program.
    for (int round = 0; round < 10; ++round) {
        auto run = velmreg({"export", "HKCU\\Software\\Churn", file});
        EXPECT_EQ(run.exit_code, 0) << run.output;
    }
    // Must come before join(), which waits for the loop to see the flag. The thread has to be
    // finished before TearDown resets the store it uses.
    stop = true;
    churn.join();
}

// The deepest key the registry takes goes out and comes back.
TEST_F(Velmreg, AKeyOf512LevelsExportsAndImportsBack) {
    // The first "a" and the 511 appended ones make exactly 512 levels below the root. The failure
    // test further down covers a path beyond the limit.
    const std::u16string path = u"HKCU\\a" + deep(511);
    registry::KeyId key = 0;
    ASSERT_EQ(registry::create_key(path, &key), ERROR_SUCCESS);
    ASSERT_EQ(registry::set_value(key, u"V", REG_DWORD, "\1\0\0\0", 4), ERROR_SUCCESS);
    auto file = (home_ / "deep.reg").string();
    auto exported = velmreg({"export", "HKCU\\a", file});
    ASSERT_EQ(exported.exit_code, 0) << exported.output;
    ASSERT_EQ(velmreg({"delete", "HKCU\\a"}).exit_code, 0);
    auto imported = velmreg({"import", file});
    ASSERT_EQ(imported.exit_code, 0) << imported.output;
    expect_values(path, {{u"V", REG_DWORD, {1, 0, 0, 0}}});
}

TEST_F(Velmreg, BadInputFailsWithAMessage) {
    // Has no header line and is plain text, so it goes through the reader for earlier exports;
    // "zz" on its second line is not a number.
    auto bad_file = (home_ / "bad.reg").string();
    std::ofstream(bad_file) << "[HKCU\\Software\\X]\n\"V\"=REG_DWORD:zz\n";
    // Errors name the first line of a continued one.
    std::vector<std::pair<std::u16string, const char*>> bad_reg = {
        {u"Windows Registry Editor Version 4.00\r\n", "line 1: expected"},
        {u"Windows Registry Editor Version 5.00\r\n\r\n[HKCU\\Software\\X]\r\n"
         u"\"V\"=dword:123456789\r\n",
         "line 4: bad dword"},
        {u"Windows Registry Editor Version 5.00\r\n\r\n[HKCU\\Software\\X]\r\n\"A\"=hex:00\r\n"
         u"\"B\"=hex:00,\\\r\n  0g\r\n",
         "line 5: bad hex"},
        {u"Windows Registry Editor Version 5.00\r\n\"V\"=\"x\"\r\n", "line 2: a value before"},
        {u"Windows Registry Editor Version 5.00\r\n[HKCU\\Software\\X]\r\n\"V\"=\"a\\b\"\r\n",
         "line 3: bad string"},
        {u"Windows Registry Editor Version 5.00\r\n[HKCU\\Software\\X]\r\n\"V\"=qword:1\r\n",
         "line 3: unknown data"},
        // A NUL ends a name for the registry functions: what followed it would be lost.
        {u"Windows Registry Editor Version 5.00\r\n[HKCU\\Software\\X]\r\n\"A\0B\"=dword:1\r\n"s,
         "line 3: the value name holds a NUL"},
        {u"Windows Registry Editor Version 5.00\r\n[HKCU\\Software\\X\0Y]\r\n"s,
         "line 2: the key name holds a NUL"},
        {u"Windows Registry Editor Version 5.00\r\n[HKCU\\Software\\X" + deep(512) + u"]\r\n",
         "line 2: a key deeper than 512 levels"},
    };
    std::vector<std::string> bad_files;
    for (size_t i = 0; i < bad_reg.size(); ++i) {
        bad_files.push_back((home_ / ("bad" + std::to_string(i) + ".reg")).string());
        std::ofstream(bad_files.back(), std::ios::binary) << utf16_file(bad_reg[i].first);
    }
    registry::KeyId broken = 0;
    ASSERT_EQ(registry::create_key(u"HKCU\\Software\\Broken", &broken), ERROR_SUCCESS);
    // The registry accepts a line break in a value name, but an export has to refuse it.
    ASSERT_EQ(registry::set_value(broken, u"Two\nLines", REG_DWORD, "\1\0\0\0", 4), ERROR_SUCCESS);
    registry::KeyId nul = 0;
    ASSERT_EQ(registry::create_key(u"HKCU\\Software\\Nul", &nul), ERROR_SUCCESS);
    // The sv suffix keeps all three characters of the name; a plain pointer would end at the NUL
    // and store "A".
    ASSERT_EQ(registry::set_value(nul, u"A\0B"sv, REG_DWORD, "\1\0\0\0", 4), ERROR_SUCCESS);
    // Command arguments and a fragment that the output must contain. The range case is the first
    // number too large for a DWORD: 0x100000000 is 2^32.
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
        {{"export", "HKCU\\Software\\Broken", (home_ / "out.reg").string()},
         "value \"Two\\nLines\" of HKEY_CURRENT_USER\\Software\\Broken holds a line break"},
        {{"export", "HKCU\\Software\\Nul", (home_ / "out.reg").string()},
         "value \"A\\0B\" of HKEY_CURRENT_USER\\Software\\Nul holds a NUL"},
    };
    for (const auto& c : cases) {
        auto run = velmreg(c.args);
        EXPECT_EQ(run.exit_code, 1) << c.message;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    for (size_t i = 0; i < bad_reg.size(); ++i) {
        auto run = velmreg({"import", bad_files[i]});
        EXPECT_EQ(run.exit_code, 1) << bad_reg[i].second;
        EXPECT_NE(run.output.find(bad_reg[i].second), std::string::npos) << run.output;
    }
    // Several of the bad files name this key on a good line before the faulty one, and one even
    // has a valid value "A" there. The key must still be missing, so a failed import may not leave
    // its earlier lines applied.
    registry::KeyId key = 0;
    EXPECT_EQ(registry::open_key(u"HKCU\\Software\\X", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(velmreg({"--help"}).exit_code, 0);
}

} // namespace

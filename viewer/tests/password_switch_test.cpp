// Velmora --set-tester-password: what it takes from standard input, what it stores and what it
// refuses.
#include "viewer_fixture.h"

#include "app/password_switch.h"
#include "panels/tester_password.h"
#include "velm/win32/text.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace velm::viewer::testing {
namespace {

// Calls SetTesterPassword in the test's own process with a descriptor to read from and a stream to
// write to, then checks its exit code, its messages and the hash that ReadTesterPasswordHash finds
// afterwards. Input comes through a pipe, or through a terminal pair where echo and the second
// entry matter. A further test writes hashes straight into the registry to see which of them the
// reader accepts. Each run needs a stream from fresh_out(), which output() then reads back.
const char16_t SWITCH[] = u"--set-tester-password";

class PasswordSwitch : public ViewerTest {
protected:
    void TearDown() override {
        if (out_)
            std::fclose(out_);
        ViewerTest::TearDown();
    }
    // Runs the switch on input given through a pipe; its exit code.
    int run_piped(const std::string& input, const char16_t* arguments = SWITCH) {
        // The whole input is written before anything reads it, so it must fit in the pipe's
        // buffer. The write end is closed before the switch runs; otherwise the case without input
        // would wait for more instead of meeting the end.
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        EXPECT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
        ::close(fds[1]);
        const int code = SetTesterPassword(arguments, fds[0], fresh_out());
        ::close(fds[0]);
        return code;
    }
    // A new file for the switch's prompts and messages.
    FILE* fresh_out() {
        if (out_)
            std::fclose(out_);
        // A temporary file goes away by itself when closed, so closing the previous one is all the
        // cleaning up between runs.
        out_ = std::tmpfile();
        return out_;
    }
    std::string output() {
        // Flushing and rewinding first makes each call return the whole text since fresh_out().
        std::fflush(out_);
        std::rewind(out_);
        std::string text;
        // An int, because a char could not tell EOF from a byte of 0xFF.
        for (int c; (c = std::fgetc(out_)) != EOF;)
            text += char(c);
        return text;
    }
    // Whether any file of VELMORA_HOME holds text, as UTF-8 or as UTF-16.
    bool home_holds(const std::string& text) {
        std::string wide;
        for (char c : text)
            wide += {c, '\0'};
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            if (bytes.find(text) != bytes.npos || bytes.find(wide) != bytes.npos)
                return true;
        }
        return false;
    }

    FILE* out_ = nullptr;
};

// The switch must be a whole word at the start: a longer word is not taken, but further arguments
// after a space are. That lets the switch itself refuse a password given on the command line.
TEST_F(PasswordSwitch, IsTakenOnlyAsTheFirstArgument) {
    struct Case {
        const char16_t* arguments;
        bool taken;
    } cases[] = {
        {u"--set-tester-password", true},
        {u"--set-tester-password 12345678", true},
        {u"", false},
        {u"--set-tester-passwords", false},
        {u"x --set-tester-password", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSetTesterPasswordSwitch(c.arguments), c.taken)
            << (c.arguments ? velm::win32::to_utf8(c.arguments) : "(null)");
}

// Eight characters, three of them outside ASCII: twelve bytes of UTF-8.
TEST_F(PasswordSwitch, StoresOnlyAHashOfAPipedPassword) {
    // The literal is split because a hex escape takes in every hex digit that follows: the e would
    // otherwise become part of \x9F.
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F"
                             "e!!\xE2\x82\xAC";
    EXPECT_EQ(run_piped(utf8 + "\n"), 0) << output();
    std::optional<std::string> hash = ReadTesterPasswordHash();
    ASSERT_TRUE(hash);
    // Searching backwards from position 0 can only match at the start, so this checks the prefix.
    EXPECT_EQ(hash->rfind(crypto_pwhash_STRPREFIX, 0), 0u) << *hash;
    EXPECT_TRUE(VerifyTesterPassword(*hash, u"Grü\u00DFe!!€"));
    EXPECT_FALSE(home_holds(utf8));
}

TEST_F(PasswordSwitch, RefusesAnythingButEightPlainCharactersAndStoresNothing) {
    // The tab, carriage return and DEL inputs are eight characters long, so it is the character
    // that is refused, not the length. In the last case the piped password is fine and only the
    // extra argument is at fault.
    struct Case {
        const char* what;
        std::string input;
        const char16_t* arguments;
    } cases[] = {
        {"seven", "1234567\n", SWITCH},
        {"nine", "123456789\n", SWITCH},
        {"a tab", "1234\t678\n", SWITCH},
        {"a carriage return", "1234567\r\n", SWITCH},
        {"DEL", "1234567\x7F\n", SWITCH},
        {"invalid UTF-8", "1234567\xFF\n", SWITCH},
        {"no input", "", SWITCH},
        {"in the arguments", "12345678\n", u"--set-tester-password 12345678"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_piped(c.input, c.arguments), 1) << c.what;
        EXPECT_NE(output().find("Nothing was stored."), std::string::npos) << c.what;
        EXPECT_FALSE(ReadTesterPasswordHash()) << c.what;
    }
}

// Stores text as the password hash, as a hand edit of the registry would.
void store_hash(const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Bramel\\Velmora\\Tester", 0, nullptr,
                              0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Widens byte by byte, which is enough since a hash string is plain ASCII.
    const std::u16string value(text.begin(), text.end());
    // The size is in bytes and includes the closing zero.
    RegSetValueExW(key, u"PasswordHash", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
}

// A hash of "abcdefgh" with the given costs and algorithm.
std::string hash_with(unsigned long long passes, size_t memory, int algorithm) {
    char hash[crypto_pwhash_STRBYTES] = {};
    // Memory is given in bytes here but stored in KiB: 8192 becomes m=8. The length 8 leaves out
    // the closing zero of the password.
    EXPECT_EQ(crypto_pwhash_str_alg(hash, "abcdefgh", 8, passes, memory, algorithm), 0);
    return hash;
}

// The same hash with its cost field replaced.
std::string with_costs(std::string hash, const std::string& costs) {
    // Replaces the text from the m up to the next dollar sign: in $m=8,t=1,p=1$ that is
    // m=8,t=1,p=1. The hash must have such a field. Salt and digest stay as they were, so the
    // result no longer fits the password and serves only for hashes expected to be refused.
    const size_t from = hash.find("$m=") + 1;
    return hash.replace(from, hash.find('$', from) - from, costs);
}

// A stored hash costs a check no more than the switch's own hashes do; any other is no password,
// as garbage is, instead of holding the GUI thread for hours after OK.
TEST_F(PasswordSwitch, HashesCostingMoreThanTheSwitchWritesCountAsNone) {
    ASSERT_GE(sodium_init(), 0);
    const std::string cheap = hash_with(1, 8192, crypto_pwhash_ALG_ARGON2ID13);
    // The interactive limits are two passes and 64 MiB, so t=3 is just over, and m=1048576 KiB is
    // one GiB. Argon2i is hashed with 3 passes because libsodium accepts no fewer for it.
    struct Case {
        const char* what;
        std::string hash;
        bool taken;
    } cases[] = {
        {"the switch's costs",
         hash_with(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                   crypto_pwhash_ALG_ARGON2ID13),
         true},
        {"lower costs", cheap, true},
        {"four billion passes", with_costs(cheap, "m=8,t=4294967295,p=1"), false},
        {"one pass more", with_costs(cheap, "m=8,t=3,p=1"), false},
        {"a gigabyte", with_costs(cheap, "m=1048576,t=1,p=1"), false},
        {"two lanes", with_costs(cheap, "m=8,t=1,p=2"), false},
        {"a cost past 64 bits", with_costs(cheap, "m=8,t=99999999999999999999,p=1"), false},
        {"Argon2i", hash_with(3, 8192, crypto_pwhash_ALG_ARGON2I13), false},
    };
    for (const Case& c : cases) {
        store_hash(c.hash);
        const std::optional<std::string> read = ReadTesterPasswordHash();
        EXPECT_EQ(read.has_value(), c.taken) << c.what << ": " << c.hash;
        // Checking c.taken as well keeps a wrongly accepted hash from being verified, which with
        // four billion passes would hang the test.
        if (read && c.taken) {
            EXPECT_TRUE(VerifyTesterPassword(*read, u"abcdefgh")) << c.what;
        }
    }
}

// A terminal pair: the switch reads the slave, the test types on the master.
class Terminal {
public:
    Terminal() {
        // O_NOCTTY keeps the pair from becoming the test process's controlling terminal. The slave
        // can be opened only after grantpt and unlockpt.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(grantpt(master), 0);
        EXPECT_EQ(unlockpt(master), 0);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave, 0);
    }
    ~Terminal() {
        close(slave);
        close(master);
    }
    bool echo() const {
        termios mode{};
        tcgetattr(slave, &mode);
        return mode.c_lflag & ECHO;
    }
    // Types text once echo is off, as a user answering the prompts.
    std::thread type_unseen(std::string text) {
        // The text is copied into the thread but the terminal is not, so the thread must be joined
        // before the terminal goes. If echo were never turned off, the thread would spin and the
        // join would not return.
        return std::thread([this, text] {
            while (echo())
                std::this_thread::yield();
            EXPECT_EQ(write(master, text.data(), text.size()), ssize_t(text.size()));
        });
    }
    // What the terminal showed.
    std::string shown() const {
        // Without O_NONBLOCK the last read would wait for more output instead of ending the loop.
        // What is read is used up, so a second call gives only newer text.
        fcntl(master, F_SETFL, O_NONBLOCK);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(master, buffer, sizeof(buffer))) > 0;)
            text.append(buffer, size_t(n));
        return text;
    }

    int master = -1;
    int slave = -1;
};

TEST_F(PasswordSwitch, AtATerminalThePasswordIsTypedTwiceWithoutEcho) {
    {
        Terminal terminal;
        // The entries differ only in the case of the last letter. Both are typed at once; the
        // second waits in the terminal until it is read.
        std::thread user = terminal.type_unseen("abcdefgh\nabcdefgH\n");
        EXPECT_EQ(SetTesterPassword(SWITCH, terminal.slave, fresh_out()), 1);
        user.join();
        EXPECT_NE(output().find("The two entries differ."), std::string::npos);
        EXPECT_FALSE(ReadTesterPasswordHash());
        // Echo is back on after a refusal too, not just after success.
        EXPECT_TRUE(terminal.echo());
    }
    Terminal terminal;
    std::thread user = terminal.type_unseen("abcdefgh\nabcdefgh\n");
    EXPECT_EQ(SetTesterPassword(SWITCH, terminal.slave, fresh_out()), 0) << output();
    user.join();
    EXPECT_TRUE(terminal.echo());
    // Echoed characters would come back on the master, so the password would be found here had
    // echo been on while it was typed.
    EXPECT_EQ(terminal.shown().find("abcdefgh"), std::string::npos);
    std::optional<std::string> hash = ReadTesterPasswordHash();
    ASSERT_TRUE(hash);
    EXPECT_TRUE(VerifyTesterPassword(*hash, u"abcdefgh"));
}

} // namespace
} // namespace velm::viewer::testing

#include "app/password_switch.h"

#include "panels/tester_password.h"

#include <stringapiset.h>

#include <termios.h>
#include <unistd.h>

#include <string_view>

namespace {

const char16_t SWITCH[] = u"--set-tester-password";
// Longer lines are refused whole: no password has that many bytes.
constexpr size_t MAX_LINE = 256;

// Echo of the terminal on fd turned off for the object's life.
class CEchoOff {
public:
    explicit CEchoOff(int fd) : m_fd(fd) {
        if (tcgetattr(fd, &m_Saved) != 0)
            return;
        termios quiet = m_Saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        m_bChanged = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~CEchoOff() {
        if (m_bChanged)
            tcsetattr(m_fd, TCSAFLUSH, &m_Saved);
    }
    CEchoOff(const CEchoOff&) = delete;
    CEchoOff& operator=(const CEchoOff&) = delete;

private:
    int m_fd;
    termios m_Saved{};
    bool m_bChanged = false;
};

// One line of fd without its line feed, as UTF-16; false when it is too long or ends the input
// without a character.
bool ReadLine(int fd, CSecretText<WCHAR>& line) {
    CSecretText<char> bytes(MAX_LINE + 1);
    size_t n = 0;
    char c = 0;
    ssize_t got;
    while ((got = read(fd, &c, 1)) == 1 && c != '\n') {
        if (n == MAX_LINE)
            return false;
        bytes.data()[n++] = c;
    }
    sodium_memzero(&c, 1);
    if (got < 0 || (got == 0 && n == 0))
        return false;
    bytes.Truncate(n);
    // Invalid UTF-8 becomes U+FFFD, which does not convert back to the same bytes.
    const int nWide =
        n ? MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(n), line.data(), int(line.size()))
          : 0;
    line.Truncate(size_t(nWide));
    CSecretText<char> back(MAX_LINE * 3);
    const int nBack = nWide ? WideCharToMultiByte(CP_UTF8, 0, line.data(), nWide, back.data(),
                                                  int(back.size()), nullptr, nullptr)
                            : 0;
    return back.view().substr(0, size_t(nBack)) == bytes.view();
}

// The password typed twice at a terminal; false when the entries differ.
bool ReadFromTerminal(int fd, FILE* pOut, CSecretText<WCHAR>& password, bool& bDiffer) {
    CEchoOff echoOff(fd);
    CSecretText<WCHAR> again(MAX_LINE);
    std::fputs("New register tester password: ", pOut);
    std::fflush(pOut);
    const bool bFirst = ReadLine(fd, password);
    std::fputs("\nRepeat the password: ", pOut);
    std::fflush(pOut);
    const bool bSecond = ReadLine(fd, again);
    std::fputs("\n", pOut);
    bDiffer = bFirst && bSecond && password.view() != again.view();
    return bFirst && bSecond && !bDiffer;
}

int Refuse(FILE* pOut, const char* pszReason) {
    std::fprintf(pOut, "%s Nothing was stored.\n", pszReason);
    return 1;
}

} // namespace

bool IsSetTesterPasswordSwitch(LPCWSTR lpszArguments) {
    const std::u16string_view args = lpszArguments ? lpszArguments : u"";
    const std::u16string_view name = SWITCH;
    return args.substr(0, name.size()) == name &&
           (args.size() == name.size() || args[name.size()] == u' ' || args[name.size()] == u'\t');
}

int SetTesterPassword(LPCWSTR lpszArguments, int fd, FILE* pOut) {
    if (std::u16string_view(lpszArguments) != SWITCH)
        return Refuse(pOut, "Velmora --set-tester-password takes no arguments: it reads the "
                            "password from standard input.");
    CSecretText<WCHAR> password(MAX_LINE);
    bool bDiffer = false;
    const bool bRead =
        isatty(fd) ? ReadFromTerminal(fd, pOut, password, bDiffer) : ReadLine(fd, password);
    if (bDiffer)
        return Refuse(pOut, "The two entries differ.");
    if (!bRead || !IsValidTesterPassword(password.view()))
        return Refuse(pOut, "The register tester password must be exactly 8 characters, none of "
                            "them a control character.");
    if (!StoreTesterPassword(password.view()))
        return Refuse(pOut, "The password could not be stored.");
    std::fputs("The register tester password is set.\n", pOut);
    return 0;
}

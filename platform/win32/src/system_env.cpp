// The command line and the environment, as Windows code reads them.
#include "velm/win32/system.h"
#include "velm/win32/text.h"

#include "handleapi.h"
#include "processthreadsapi.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

// Rebuilds a Windows command line from the process's arguments and looks up environment variables
// by Windows rules. The first command-line request reads /proc/self/cmdline, quotes arguments
// where needed so that they can be split apart again, and keeps a wide and a UTF-8 form.
// Environment values are not cached; each query searches the current environment and converts what
// it finds.
extern char** environ;

namespace velm::win32 {
namespace {

// An empty argument needs quotes too, or it would vanish when the line is split.
bool needs_quotes(std::u16string_view arg) {
    return arg.empty() || arg.find_first_of(u" \t\n\v\"") != arg.npos;
}

// Backslashes are literal except before a quote, where each pair stands for one.
void append_quoted(std::u16string& out, std::u16string_view arg) {
    out += u'"';
    size_t backslashes = 0;
    for (char16_t c : arg) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes 1 * 2 + 1 = 3: a pair for the backslash and one to
        // escape the quote. Before another character the run is copied unchanged.
        out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, u'\\');
    out += u'"';
}

std::vector<std::u16string> process_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::u16string> args;
    size_t start = 0;
    // A NUL ends each argument, so two in a row yield an empty argument, which is kept.
    for (size_t end; (end = raw.find('\0', start)) != raw.npos; start = end + 1)
        args.push_back(to_utf16(std::string_view(raw).substr(start, end - start)));
    return args;
}

struct CommandLine {
    std::u16string wide;
    std::string narrow;
};

const CommandLine& command_line() {
    // Static initialisation runs once even if threads race here, and the object is not freed, so
    // pointers handed out stay valid.
    static const CommandLine* line = [] {
        auto args = process_arguments();
        auto* l = new CommandLine;
        l->wide = join_command_line(args);
        l->narrow = to_utf8(l->wide);
        return l;
    }();
    return *line;
}

// Environment names are case-insensitive on Windows.
const char* find_variable(const std::string& name) {
    // An exact match wins when two names differ only in case.
    if (const char* value = getenv(name.c_str()))
        return value;
    auto same = [](char a, char b) {
        return toupper((unsigned char)a) == toupper((unsigned char)b);
    };
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view e(*entry);
        size_t eq = e.find('=');
        // Comparing lengths first keeps std::equal within the entry and skips entries without '='.
        // PATH matches "Path=/bin" with eq at 4.
        if (eq == name.size() && std::equal(name.begin(), name.end(), e.begin(), same))
            return *entry + eq + 1;
    }
    return nullptr;
}

} // namespace

std::u16string join_command_line(std::span<const std::u16string> args) {
    std::u16string out;
    for (const auto& arg : args) {
        // An empty first argument has already added its two quotes, so testing out is enough to
        // place the separators.
        if (!out.empty())
            out += u' ';
        if (needs_quotes(arg))
            append_quoted(out, arg);
        else
            out += arg;
    }
    return out;
}

} // namespace velm::win32

using namespace velm::win32;

LPWSTR WINAPI GetCommandLineW(void) {
    return const_cast<LPWSTR>(command_line().wide.c_str());
}
LPSTR WINAPI GetCommandLineA(void) {
    return const_cast<LPSTR>(command_line().narrow.c_str());
}

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    const char* value = lpName ? find_variable(to_utf8(wview(lpName))) : nullptr;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::u16string wide = to_utf16(value);
    // A short buffer returns the size with the terminator, success the length without it: for
    // "abc", nSize 3 returns 4 and nSize 4 returns 3.
    if (!lpBuffer || nSize <= wide.size())
        return DWORD(wide.size() + 1);
    std::copy(wide.begin(), wide.end(), lpBuffer);
    lpBuffer[wide.size()] = 0;
    // An empty value returns 0 just as a failure does; the cleared last error tells them apart.
    if (wide.empty())
        SetLastError(ERROR_SUCCESS);
    return DWORD(wide.size());
}

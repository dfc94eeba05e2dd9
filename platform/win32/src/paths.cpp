#include "velm/win32/paths.h"
#include "velm/win32/text.h"

#include <cctype>
#include <cstdlib>
#include <system_error>

namespace velm::win32 {

std::filesystem::path velmora_home() {
    std::filesystem::path home;
    if (const char* env = std::getenv("VELMORA_HOME"); env && *env) {
        home = env;
    } else {
        const char* user = std::getenv("HOME");
        home = std::filesystem::path(user && *user ? user : "/tmp") / ".local/share/velmora";
    }
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    return home;
}

std::filesystem::path drive_c() {
    auto c = velmora_home() / "drive_c";
    std::error_code ec;
    std::filesystem::create_directories(c, ec);
    return c;
}

std::filesystem::path map_path(std::string_view p) {
    // NT object-manager prefixes name the same DOS paths.
    for (std::string_view prefix : {"\\??\\", "\\\\?\\", "\\DosDevices\\"}) {
        if (p.starts_with(prefix)) {
            p.remove_prefix(prefix.size());
            break;
        }
    }
    std::string s(p);
    for (char& ch : s)
        if (ch == '\\')
            ch = '/';
    if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) {
        std::string rest = s.substr(2);
        while (!rest.empty() && rest.front() == '/')
            rest.erase(rest.begin());
        // Every drive letter maps to drive C:; the system only uses C:.
        return rest.empty() ? drive_c() : drive_c() / rest;
    }
    return std::filesystem::path(s);
}

std::filesystem::path map_path(std::u16string_view p) { return map_path(to_utf8(p)); }

} // namespace velm::win32

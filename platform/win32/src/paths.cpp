/*
 * Locates the data directory, from VELMORA_HOME or else below HOME or /tmp, and drive_c inside it.
 * Each call reads the environment again and creates missing directories; errors are ignored and
 * the path is returned regardless.
 */
#include "velm/win32/paths.h"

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

} // namespace velm::win32

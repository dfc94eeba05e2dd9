/*
 * Gives a test its own directory under /tmp and points VELMORA_HOME at it for the object's
 * lifetime. The registry store is reset after the variable is set, and again before it is unset
 * and the directory removed.
 */
#include "velm/testsupport/testsupport.h"

#include "velm/win32/registry.h"
#include "velm/win32/text.h"

#include <cstdlib>
#include <system_error>

namespace velm::testsupport {

TempHome::TempHome(std::string_view tag) {
    std::string pattern = "/tmp/velm_" + std::string(tag) + "_XXXXXX";
    // mkdtemp writes the chosen name over the X's in place.
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
    setenv("VELMORA_HOME", pattern.c_str(), 1);
    velm::win32::registry::reset_store();
}

TempHome::~TempHome() {
    velm::win32::registry::reset_store();
    unsetenv("VELMORA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempHome::file(std::string_view name) const {
    return (path_ / name).string();
}

std::u16string TempHome::wide_file(std::string_view name) const {
    return velm::win32::to_utf16(file(name));
}

} // namespace velm::testsupport

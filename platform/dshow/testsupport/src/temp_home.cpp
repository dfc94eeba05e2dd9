/*
 * Gives a test its own temporary VELMORA_HOME and an emptied registry store, undone on
 * destruction; the variable is process-wide, so keep one instance at a time.
 */
#include "velm/dshow/testing/temp_home.h"

#include "velm/win32/registry.h"

#include <cstdlib>

namespace velm::dshow::testing {

TempHome::TempHome() {
    char pattern[] = "/tmp/velm_media_XXXXXX";
    if (mkdtemp(pattern))
        path_ = pattern;
    setenv("VELMORA_HOME", pattern, 1);
    velm::win32::registry::reset_store();
}

TempHome::~TempHome() {
    velm::win32::registry::reset_store();
    unsetenv("VELMORA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace velm::dshow::testing

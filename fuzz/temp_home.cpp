#include "temp_home.h"

#include "fuzz_check.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace velm::fuzz {

TempHome::TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velm_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        fail("cannot create a temporary VELMORA_HOME");
    path_ = pattern;
    setenv("VELMORA_HOME", path_.c_str(), 1);
    // The boards are stepped and need no settling time: the kernel's stalls become free.
    setenv("VELMORA_TIME_SCALE", "1000000", 0);
}

TempHome::~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace velm::fuzz

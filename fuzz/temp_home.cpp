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
    // Kernel stalls and card periods shortened as in the tests.
    setenv("VELMORA_TIME_SCALE", "20", 0);
}

TempHome::~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace velm::fuzz

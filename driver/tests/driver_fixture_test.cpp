// The fixture's own helpers where a mistake would pass for a driver fault.
#include "driver_fixture.h"

namespace velm::driver_test {
namespace {

// Run directly the tests have no time scale set; under CTest they have one.
TEST(FullLengthStallsTest, SetsFullLengthAndPutsBackWhatWasThere) {
    const std::optional<std::string> outer = environment_value("VELMORA_TIME_SCALE");
    for (const char* before : {static_cast<const char*>(nullptr), "20"}) {
        SCOPED_TRACE(before ? before : "unset");
        if (before)
            setenv("VELMORA_TIME_SCALE", before, 1);
        else
            unsetenv("VELMORA_TIME_SCALE");
        {
            FullLengthStalls full;
            EXPECT_EQ(environment_value("VELMORA_TIME_SCALE"), "1");
        }
        EXPECT_EQ(environment_value("VELMORA_TIME_SCALE"),
                  before ? std::optional<std::string>(before) : std::nullopt);
    }
    if (outer)
        setenv("VELMORA_TIME_SCALE", outer->c_str(), 1);
    else
        unsetenv("VELMORA_TIME_SCALE");
}

} // namespace
} // namespace velm::driver_test

// The interface modules as the acquisition host uses them: loaded by simulated hosts of their
// interface version in a fresh VELMORA_HOME, on a machine of stepped boards booted in the kernel
// layer (the shared test support's home and machine). A grab waits on a host thread while the
// test steps the board.
#pragma once

#include "host/host.h"

#include "velm/testsupport/machine_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace halcon_test {

using velm::halconhost::Host;
using velm::halconhost::Images;
using velm::halconhost::OpenParams;
using velm::halconhost::Value;

// A deliverable module and the interface version it announces.
struct Build {
    const char* name;
    const char* path;
    int32_t version;
};
inline const Build kHalcon90{"Halcon90", HALCON90_PATH, 4};
inline const Build kHalcon80{"Halcon80", HALCON80_PATH, 3};
inline const Build kHalcon70{"Halcon70", HALCON70_PATH, 3};
inline const Build kBuilds[] = {kHalcon90, kHalcon80, kHalcon70};
inline void PrintTo(const Build& build, std::ostream* out) {
    *out << build.name;
}

// The values of an open that succeeds: "rgb" with 8 bits per channel.
OpenParams rgb();

class HalconTest : public ::testing::Test {
protected:
    void SetUp() override;
    // The hosts close what is open; then no plane or host memory may be left.
    void TearDown() override;

    // One stepped board of the standard and pattern, or boards as configured (none at all too).
    // The first board's snaps wait up to 20 s: a loaded machine steps slowly.
    void boot(const std::string& standard = "1080i50",
              velm::sim::Pattern pattern = velm::sim::Pattern::bars);
    void boot(const std::vector<velm::sim::BoardConfig>& boards);
    velm::sim::Board& board() const { return machine_.board(0); }
    // How long a snap of the first board waits for its frame.
    void set_snap_timeout(DWORD milliseconds);
    // Advances the board by one frame, handled by the driver before it returns.
    bool step();

    // Runs the calls on host threads and steps the board until all of them returned.
    std::vector<HAcqErr> stepped(const std::vector<std::function<HAcqErr()>>& calls);
    HAcqErr stepped(const std::function<HAcqErr()>& call) { return stepped(std::vector{call})[0]; }

    // A host of the build's version; the module is loaded at its first operator.
    Host& host(const Build& build = kHalcon90);
    // Opens the build in "rgb" with 8 bits; the handle, or nothing with a test failure.
    std::optional<Host::Handle> open_rgb(const Build& build = kHalcon90);
    // Whether another program (here another build, with its own SDK) can open port 0 now.
    bool port_free_for(const Build& other);

    velm::testsupport::TempHome home_{"halcon"};
    velm::testsupport::TestMachine machine_;

private:
    std::vector<std::pair<const Build*, std::unique_ptr<Host>>> hosts_;
};

// The frame number stamped into the picture of a grab's three planes (blue, green, red), read
// from both fields; nothing when it cannot be read or the fields differ.
std::optional<uint32_t> stamp_of(const Images& images);

} // namespace halcon_test

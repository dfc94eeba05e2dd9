// The adaptor as the toolbox uses it: VelmoraIMAQ.so registered in a fresh VELMORA_HOME, loaded by
// a toolbox session, on a machine of stepped boards booted in the kernel layer (the shared test
// support's home and machine).
#pragma once

#include "toolbox/toolbox.h"

#include "velm/testsupport/machine_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace imaq_test {

using velm::imaqhost::Acquisition;
using velm::imaqhost::Toolbox;
using velm::imaqhost::VideoInput;
using velm::imaqkit::Engine;
using velm::imaqkit::FramePtr;

inline constexpr char kAdaptor[] = "velmoraimaq";
inline constexpr auto kWait = std::chrono::seconds(20);

class ImaqTest : public ::testing::Test {
protected:
    void SetUp() override;
    // The session is reset, the machine shut down, and no kit memory may be left.
    void TearDown() override;

    // One stepped board of the standard, or boards as configured (none at all too).
    void boot(const std::string& standard = "1080p25");
    void boot(const std::vector<velm::sim::BoardConfig>& boards);
    velm::sim::Board& board() const { return machine_.board(0); }
    // Advances the board by frames, each handled by the driver before the next.
    void step(unsigned frames);

    // A video input object of device 1 in the format (the default when empty).
    VideoInput* object(const std::string& format = "");
    // Starts an acquisition that keeps every interval-th of up to `frames` frames.
    void start(VideoInput& object, uint64_t frames, uint64_t interval = 1);

    velm::testsupport::TempHome home_{"imaq"};
    velm::testsupport::TestMachine machine_;
    Toolbox toolbox_;
};

// The frame number stamped into a kit frame's picture.
std::optional<uint32_t> stamp_of(const velm::imaqkit::Frame& frame);

} // namespace imaq_test

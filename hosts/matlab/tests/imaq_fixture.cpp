/*
 * Runs each test on a simulated machine whose boards advance only when told to, with the adaptor
 * registered in SetUp before a session looks for it. A test boots the machine, makes an object,
 * starts it and steps frames through, then reads the stamps in the kit frames to see which input
 * frames arrived. The helpers without a result use fatal checks, which leave only the helper: the
 * test itself goes on after a failure. TearDown takes things apart in the reverse order and then
 * looks for kit memory that was not given back.
 */
#include "imaq_fixture.h"

#include "velm/sim/stamp.h"

namespace imaq_test {

void ImaqTest::SetUp() {
    std::string error;
    ASSERT_TRUE(velm::imaqhost::register_adaptor(VELMORAIMAQ_PATH, error)) << error;
}

void ImaqTest::TearDown() {
    // The order matters: the session's objects use the board, so they go before the machine does,
    // and the frames they hold must be freed before the blocks are counted.
    toolbox_.reset();
    machine_.shutdown();
    const auto left = velm::imaqkit::outstanding_allocations();
    EXPECT_EQ(left.blocks, 0u) << left.bytes << " bytes of kit memory left";
}

void ImaqTest::boot(const std::string& standard) {
    velm::sim::BoardConfig board;
    board.standard = standard;
    board.audio = velm::sim::AudioContent::none;
    boot(std::vector{board});
}

void ImaqTest::boot(const std::vector<velm::sim::BoardConfig>& boards) {
    velm::sim::MachineConfig config;
    config.boards = boards;
    // Set on the copy in the configuration, so every board is stepped whatever the caller asked
    // for, and the caller's list stays as it was.
    for (auto& board : config.boards)
        board.stepped = true;
    ASSERT_EQ(machine_.boot(config), 0); // STATUS_SUCCESS
}

// One frame at a time: the driver loads the next transfer in its DPC, and a stepped card does
// not wait for it.
void ImaqTest::step(unsigned frames) {
    ASSERT_TRUE(machine_.step(frames));
}

VideoInput* ImaqTest::object(const std::string& format) {
    std::string error;
    VideoInput* made = toolbox_.videoinput(kAdaptor, 1, format, error);
    // A fatal check is not possible in a function that returns a value, so null can come back and
    // callers must check it before use.
    EXPECT_NE(made, nullptr) << error;
    return made;
}

void ImaqTest::start(VideoInput& object, uint64_t frames, uint64_t interval) {
    std::string error;
    ASSERT_TRUE(object.start(Acquisition{frames, interval, kWait}, error)) << error;
}

std::optional<uint32_t> stamp_of(const velm::imaqkit::Frame& frame) {
    velm::sim::RawLayout layout;
    // The layout follows the type the frame claims: 2 for BGR24_PACKED, 1 for every other type. A
    // picture laid out differently from its type is thus read in the wrong layout, which is how
    // the format tests notice it.
    layout.pixel_format = frame.type() == imaqkit::frametypes::BGR24_PACKED ? 2 : 1;
    layout.width = unsigned(frame.width());
    layout.height = unsigned(frame.height());
    return velm::sim::read_frame_stamp(frame.image(), frame.image_bytes(), layout);
}

} // namespace imaq_test

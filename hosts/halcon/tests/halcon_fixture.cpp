/*
 * Boots simulated boards, keeps one simulated host per build and steps the board while grabs block
 * on threads of their own. A test that opens a port boots first; the end goes the other way, hosts
 * before the machine, and then nothing may be left allocated. A grabbed picture can be read back
 * as the frame number stamped into it.
 */
#include "halcon_fixture.h"

#include "velm/sim/stamp.h"

#include "ORVSDI.h"

#include <chrono>
#include <future>

namespace halcon_test {

// The color space has to be set: the default is gray, which the open refuses with
// HACQ_ERR_WRONG_COLOR.
OpenParams rgb() {
    OpenParams params;
    params.set(HACQ_DEF_COLOR_SPACE, std::string("rgb")).set(HACQ_DEF_BITS_PER_CHANNEL, 8);
    return params;
}

void HalconTest::SetUp() {
    velm::halcon::reset();
}

void HalconTest::TearDown() {
    // Hosts go while the machine still runs, because their end closes the handles a test left
    // open.
    hosts_.clear();
    machine_.shutdown();
    const auto left = velm::halcon::outstanding();
    EXPECT_EQ(left.planes, 0u);
    EXPECT_EQ(left.memory_blocks, 0u);
    velm::halcon::reset();
}

void HalconTest::boot(const std::string& standard, velm::sim::Pattern pattern) {
    velm::sim::BoardConfig board;
    board.standard = standard;
    board.pattern = pattern;
    board.audio = velm::sim::AudioContent::none;
    boot(std::vector{board});
}

void HalconTest::boot(const std::vector<velm::sim::BoardConfig>& boards) {
    velm::sim::MachineConfig config;
    config.boards = boards;
    // Set on the copy, so callers need not ask for stepping and their list stays as it was.
    for (auto& board : config.boards)
        board.stepped = true;
    ASSERT_EQ(machine_.boot(config), 0); // STATUS_SUCCESS
    if (!boards.empty())
        set_snap_timeout(20000);
}

// Through the SDK library, as another program would; the driver keeps the value.
void HalconTest::set_snap_timeout(DWORD milliseconds) {
    ORVSDI_HGRABBER grabber = ORVSDI_Init();
    ASSERT_TRUE(grabber);
    // Access to port 0 is held just for the setting and given back, so that a module can open the
    // port afterwards.
    EXPECT_EQ(ORVSDI_GetDMAAccess(grabber, 0), ORVSDI_STATUS_OK);
    EXPECT_EQ(ORVSDI_SetSnapTimeout(grabber, 0, milliseconds), ORVSDI_STATUS_OK);
    ORVSDI_ReleaseDMAAccess(grabber, 0);
    ORVSDI_Done(grabber);
}

bool HalconTest::step() {
    return machine_.step(1);
}

// A grab blocks until a frame comes, so each call runs on its own thread while this one steps.
// Results keep the order of the calls, not that of their ends.
std::vector<HAcqErr> HalconTest::stepped(const std::vector<std::function<HAcqErr()>>& calls) {
    std::vector<std::future<HAcqErr>> running;
    for (const auto& call : calls)
        running.push_back(std::async(std::launch::async, call));
    // The wait of zero seconds only polls; blocking here would stop the frames the calls wait for.
    auto all_done = [&] {
        for (auto& r : running)
            if (r.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return false;
        return true;
    };
    while (!all_done())
        if (!step()) {
            ADD_FAILURE() << "the board did not step";
            break;
        }
    std::vector<HAcqErr> results;
    for (auto& r : running)
        results.push_back(r.get());
    return results;
}

// Found by the address of the Build, not its version: kHalcon80 and kHalcon70 are both version 3
// and get a host each. The unique_ptr keeps returned references valid when the vector grows.
Host& HalconTest::host(const Build& build) {
    for (auto& [b, h] : hosts_)
        if (b == &build)
            return *h;
    hosts_.emplace_back(&build, std::make_unique<Host>(build.version));
    return *hosts_.back().second;
}

std::optional<Host::Handle> HalconTest::open_rgb(const Build& build) {
    Host::Handle handle = 0;
    const HAcqErr result = host(build).open(build.path, rgb(), handle);
    // ASSERT_EQ cannot be used in a function that returns a value, hence the second test of the
    // result.
    EXPECT_EQ(result, HACQ_OK) << host(build).load_error();
    if (result != HACQ_OK)
        return std::nullopt;
    return handle;
}

bool HalconTest::port_free_for(const Build& other) {
    Host::Handle handle = 0;
    if (host(other).open(other.path, rgb(), handle) != HACQ_OK)
        return false;
    return host(other).close(handle) == HACQ_OK;
}

std::optional<uint32_t> stamp_of(const Images& images) {
    if (images.size() != 3)
        return std::nullopt;
    const auto width = unsigned(images[0].width), height = unsigned(images[0].height);
    // Each field as the card's blue-green-red lines.
    std::optional<uint32_t> stamps[2];
    for (unsigned field = 0; field < 2; ++field) {
        std::vector<uint8_t> lines(size_t(width) * 3 * (height / 2));
        for (unsigned line = 0; line < height / 2; ++line)
            for (unsigned x = 0; x < width; ++x)
                for (unsigned c = 0; c < 3; ++c)
                    lines[(size_t(line) * width + x) * 3 + c] =
                        images[c].plane[size_t(2 * line + field) * width + x];
        velm::sim::RawLayout layout;
        layout.pixel_format = 2;
        layout.width = width;
        layout.height = height;
        layout.interlaced = true;
        layout.field = field + 1;
        stamps[field] = velm::sim::read_frame_stamp(lines.data(), lines.size(), layout);
    }
    // A picture mixed from two frames carries two numbers. An unreadable second field is caught
    // here too, since an empty optional never equals a filled one.
    if (!stamps[0] || stamps[0] != stamps[1])
        return std::nullopt;
    return stamps[0];
}

} // namespace halcon_test

// Asynchronous grabbing: the interface does not offer it; the harness's emulation grabs ahead
// through the synchronous grab and hands the images out in order, dropping those too old.
#include "halcon_fixture.h"

#include <atomic>

namespace halcon_test {
namespace {

using Async = HalconTest;
using Clock = std::chrono::steady_clock;

// An asynchronous grab waits this long for the host thread's grab (slow under a sanitizer).
constexpr auto kPopWait = std::chrono::seconds(60);

TEST_F(Async, TheInterfaceItselfAnswersNotSupported) {
    boot();
    auto handle = open_rgb();
    ASSERT_TRUE(handle);
    Images images;
    EXPECT_EQ(host().grab_start(*handle, -1), HACQ_ERR_NOT_SUPPORTED);
    EXPECT_EQ(host().grab_async(*handle, images, -1), HACQ_ERR_NOT_SUPPORTED);
    EXPECT_EQ(images.size(), 0u);
}

TEST_F(Async, EmulatedGrabsComeInFrameOrder) {
    boot("1080p25");
    host().emulate_async(true, 4, {}, kPopWait);
    auto handle = open_rgb();
    ASSERT_TRUE(handle);
    EXPECT_EQ(host().grab_start(*handle, -1), HACQ_OK);
    std::optional<uint32_t> last;
    for (int i = 0; i < 4; ++i) {
        Images images;
        ASSERT_EQ(stepped([&] { return host().grab_async(*handle, images, -1); }), HACQ_OK);
        const auto stamp = stamp_of(images);
        ASSERT_TRUE(stamp);
        EXPECT_GT(*stamp, last.value_or(0)) << "image " << i;
        last = stamp;
    }
    EXPECT_EQ(host().dropped(*handle), 0u);
    // The close waits for the grab the host thread runs.
    EXPECT_EQ(stepped([&] { return host().close(*handle); }), HACQ_OK);
}

// One image waits in a queue of one while the clock moves 100 ms on: a grab with MaxDelay 50 ms
// drops it and takes the next.
TEST_F(Async, AnImageOlderThanMaxDelayIsDropped) {
    boot("1080p25");
    std::atomic<int> stamped{0};
    std::atomic<int64_t> offset_ms{0};
    const Clock::time_point start = Clock::now();
    host().emulate_async(
        true, 1,
        [&] {
            ++stamped;
            return start + std::chrono::milliseconds(offset_ms.load());
        },
        kPopWait);
    auto handle = open_rgb();
    ASSERT_TRUE(handle);
    ASSERT_EQ(host().grab_start(*handle, -1), HACQ_OK);
    while (stamped == 0)
        ASSERT_TRUE(step());
    offset_ms = 100;
    Images images;
    ASSERT_EQ(stepped([&] { return host().grab_async(*handle, images, 50); }), HACQ_OK);
    EXPECT_EQ(images.size(), 3u);
    EXPECT_EQ(host().dropped(*handle), 1u);
    EXPECT_EQ(stepped([&] { return host().close(*handle); }), HACQ_OK) << "the clock is the test's";
}

} // namespace
} // namespace halcon_test

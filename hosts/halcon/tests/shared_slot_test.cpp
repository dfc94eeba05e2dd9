// Two handles on the one shared slot: their grabs run at once, yet each gets a whole frame;
// each close drops one reference and the last lets the board go; opens keep one buffer.
#include "halcon_fixture.h"
#include "virtual_regions.h"

namespace halcon_test {
namespace {

using SharedSlot = HalconTest;

TEST_F(SharedSlot, ParallelGrabsGetWholeFramesAndTheLastCloseFreesThePort) {
    boot("1080i50");
    auto first = open_rgb();
    auto second = open_rgb();
    ASSERT_TRUE(first && second);
    for (int round = 0; round < 3; ++round) {
        Images a, b;
        const auto results = stepped(
            {[&] { return host().grab(*first, a); }, [&] { return host().grab(*second, b); }});
        ASSERT_EQ(results, (std::vector<HAcqErr>{HACQ_OK, HACQ_OK}));
        const auto stamp_a = stamp_of(a), stamp_b = stamp_of(b);
        ASSERT_TRUE(stamp_a) << "torn or unreadable frame";
        ASSERT_TRUE(stamp_b) << "torn or unreadable frame";
        EXPECT_NE(*stamp_a, *stamp_b) << "one snap each";
    }

    EXPECT_EQ(host().close(*first), HACQ_OK);
    Images images;
    EXPECT_EQ(stepped([&] { return host().grab(*second, images); }), HACQ_OK);
    EXPECT_TRUE(stamp_of(images));
    EXPECT_FALSE(port_free_for(kHalcon80)) << "the second handle holds port 0";

    EXPECT_EQ(host().close(*second), HACQ_OK);
    EXPECT_TRUE(port_free_for(kHalcon80)) << "the last close let port 0 go";
}

// A refused second open keeps the first's board and buffer; a second open at the same size keeps
// the one buffer; the last close frees it. Counted in regions of VirtualAlloc still held.
TEST_F(SharedSlot, OpensAndClosesKeepOneBuffer) {
    boot("1080i50");
    const size_t idle = live_virtual_regions();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto first = open_rgb();
        ASSERT_TRUE(first);
        const size_t open = live_virtual_regions();
        EXPECT_GT(open, idle);
        Host::Handle refused = 0;
        OpenParams port1 = rgb();
        port1.set(HACQ_DEF_PORT, 1);
        EXPECT_EQ(host().open(kHalcon90.path, port1, refused), HACQ_ERR_PORT);
        auto second = open_rgb();
        ASSERT_TRUE(second);
        EXPECT_EQ(live_virtual_regions(), open) << "a second buffer";
        EXPECT_EQ(host().close(*second), HACQ_OK);
        Images images;
        ASSERT_EQ(stepped([&] { return host().grab(*first, images); }), HACQ_OK);
        images.clear();
        EXPECT_EQ(host().close(*first), HACQ_OK);
        EXPECT_EQ(live_virtual_regions(), idle) << "regions left behind";
    }
}

} // namespace
} // namespace halcon_test

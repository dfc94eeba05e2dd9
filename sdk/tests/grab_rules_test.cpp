// The rules behind grabbing that need no board: how a ring is cut into chunks, the reported
// camera rate, and the converter's form on the wire.
#include "core/camera_status.h"
#include "core/csc_block.h"
#include "codec/csc_defaults.h"
#include "core/ring_plan.h"

#include <gtest/gtest.h>

namespace {

using namespace orvsdi;

TEST(RingPlan, ChunksFollowTheSystemVersion) {
    constexpr uint64_t kFrame = 4147200; // 1920 x 1080, 8-bit
    // The per_chunk value is what fits under the version's limit, not what the ring holds: version
    // 60 gives 517 for a ring of ten. 517 frames are 2,144,102,400 bytes, just below 2 GiB, and
    // 1035 are 4,292,352,000, just below 4 GiB. Chunks round up, so 3000 / 1035 gives 3, while 8 /
    // 8 stays 1.
    const struct {
        unsigned version;
        uint64_t frames;
        uint64_t per_chunk;
        uint64_t chunks;
    } cases[] = {
        {51, 10, 8, 2}, // 8 x 4,147,200 = 33,177,600 <= 0x1FF9E00
        {59, 8, 8, 1},  {60, 10, 517, 1}, {61, 10, 1035, 1}, {100, 3000, 1035, 3},
    };
    for (const auto& c : cases) {
        const auto plan = plan_ring(c.frames, kFrame, c.version);
        ASSERT_TRUE(plan) << c.version;
        EXPECT_EQ(plan->frames_per_chunk, c.per_chunk) << c.version;
        EXPECT_EQ(plan->chunks, c.chunks) << c.version;
    }
    const auto plan = plan_ring(10, kFrame, 51);
    EXPECT_EQ(plan->chunk_offset(1), 8 * kFrame);
    EXPECT_EQ(plan->chunk_bytes(0), 8 * kFrame);
    // The last chunk holds only the remainder, 10 - 8 = 2 frames.
    EXPECT_EQ(plan->chunk_bytes(1), 2 * kFrame);
}

TEST(RingPlan, FramesAboveTheChunkLimitHaveNoPlan) {
    // A frame is never split between chunks, so one that is 4096 bytes over the limit rules out
    // the plan, however few frames are asked for.
    EXPECT_FALSE(plan_ring(10, 0x1FF9E00 + 4096, 51));
    EXPECT_TRUE(plan_ring(10, 0x1FF9E00 + 4096, 60));
    EXPECT_FALSE(plan_ring(10, 0, 61));
}

// Rings beyond 4 GiB are counted in 64 bits.
TEST(RingPlan, LargeRingsDoNotWrap) {
    const auto plan = plan_ring(0xFFFFFFFF, 5529600, 61);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->bytes(), 0xFFFFFFFFull * 5529600);
    // The last chunk must still end on a frame boundary, which a remainder cut to 32 bits could
    // miss.
    EXPECT_EQ(plan->chunk_bytes(plan->chunks - 1) % 5529600, 0u);
}

TEST(CameraRate, RoundingAnd24HzAndInterlace) {
    // Rates snap to a nominal value and interlaced ones are then doubled: 25 becomes 50. The 24 Hz
    // flag changes only what would become 25, so 30 stays 30. 23 gives 0 even when interlaced,
    // although doubled it would be 46.
    const struct {
        DWORD measured;
        bool rate_24;
        bool interlaced;
        BYTE rate;
    } cases[] = {
        {0, false, false, 0},    {23, false, false, 0},  {24, false, false, 25},
        {24, true, false, 24},   {26, false, false, 25}, {26, true, false, 24},
        {29, false, false, 30},  {30, true, false, 30},  {59, false, false, 60},
        {25, false, true, 50},   {30, false, true, 60},  {23, false, true, 0},
        {200, false, true, 144}, // 400 keeps its low byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(camera_rate(c.measured, c.rate_24, c.interlaced), c.rate)
            << c.measured << " " << c.rate_24 << " " << c.interlaced;
}

TEST(CscBlock, DefaultsTravelAsIntegersOver256) {
    // The block is packed: its fields are compared as copies, never bound by reference.
    const VELM_CSC_BLOCK block = to_csc_block(default_csc());
    // Coefficients and gains are scaled, offsets and limits are not: a gain of 1.0 travels as 256,
    // but YOff as plain 64. The unary plus makes the copy, as EXPECT_EQ takes its arguments by
    // reference.
    EXPECT_EQ(+block.YOff, 64u);
    EXPECT_EQ(+block.CrOff, 512u);
    EXPECT_EQ(+block.Y1, 297u);
    EXPECT_EQ(+block.R1, 408u);
    EXPECT_EQ(+block.G1, 208u);
    EXPECT_EQ(+block.G2, 100u);
    EXPECT_EQ(+block.B1, 516u);
    EXPECT_EQ(+block.RedGain, 256u);
    EXPECT_EQ(+block.RMax, 255);

    const ORVSDI_CSC back = from_csc_block(block);
    // Exact comparison works because a small integer over 256 has an exact float value.
    EXPECT_EQ(back.Y1, 297 / 256.0f);
    EXPECT_EQ(back.R1, 408 / 256.0f);
    EXPECT_EQ(back.G1, 208 / 256.0f);
    EXPECT_EQ(back.G2, 100 / 256.0f);
    EXPECT_EQ(back.B1, 516 / 256.0f);
    EXPECT_EQ(back.BlueGain, 1.0f);
    EXPECT_EQ(back.CbOff, 512);
}

TEST(CscBlock, OffsetsAreSignMagnitude) {
    ORVSDI_CSC csc = default_csc();
    csc.RedOffset = -5;
    csc.GreenOffset = 5;
    csc.BlueOffset = -127;
    const VELM_CSC_BLOCK block = to_csc_block(csc);
    // Bit 7 is the sign and the low seven bits the magnitude: -5 is 0x80 | 5 = 0x85, where two's
    // complement would give 0xFB. -127 uses all seven magnitude bits.
    EXPECT_EQ(+block.RedOffset, 0x85);
    EXPECT_EQ(+block.GreenOffset, 0x05);
    EXPECT_EQ(+block.BlueOffset, 0xFF);
    const ORVSDI_CSC back = from_csc_block(block);
    EXPECT_EQ(back.RedOffset, -5);
    EXPECT_EQ(back.GreenOffset, 5);
    EXPECT_EQ(back.BlueOffset, -127);
}

} // namespace

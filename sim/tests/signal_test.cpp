/*
 * Checks how the card reports its video input as the signal is lost, returns, changes standard or
 * goes away with the card. The tests cause these events directly or schedule them in the card's
 * description, advance time with explicit steps, and compare status bits, measured sizes and
 * receiver registers. The lock level shows the present state, while the lock-change bit stays
 * latched until it is acknowledged, so a test clears it before expecting a new change.
 */
#include "card_fixture.h"

#include <gtest/gtest.h>

using namespace velm::sim;
using velm::sim::test::CardFixture;

namespace {

bool locked(CardFixture& card) {
    return card.status(0) & velm_bit(VELM_IRQ_SDI_LOCKED_RT);
}

TEST(Signal, FormatChangeShowsAsLossThenReturnWithTheNewStandard) {
    CardFixture card("mode=stepped standard=1080i50");
    EXPECT_EQ(card.read(0, REG_STAT_NUM_PIXELS), 1920u);
    EXPECT_EQ(card.read(0, REG_STAT_NUM_LINES), 1080u);
    // The 2 is the number of frames without signal: after one step the card is still unlocked,
    // after the second it locks to 720p50.
    ASSERT_TRUE(card.board->change_standard("720p50", 2));
    EXPECT_FALSE(locked(card));
    EXPECT_TRUE(card.status(0) & velm_bit(VELM_IRQ_SDI_LOCKED_CHANGE));
    EXPECT_EQ(card.read(0, REG_STAT_NUM_PIXELS), 0u);
    EXPECT_EQ(card.read(0, REG_STAT_NUM_LINES), 0u);
    EXPECT_FALSE(card.read(0, REG_SDI_DISCRETES) & velm_bit(VELM_SDI_LOCKED));
    // Cleared here so that the same bit seen after relocking can come from the return alone.
    card.write(0, REG_IRQ_STATUS, velm_bit(VELM_IRQ_SDI_LOCKED_CHANGE));

    card.board->step(1);
    EXPECT_FALSE(locked(card));
    card.board->step(1);
    EXPECT_TRUE(locked(card));
    EXPECT_TRUE(card.status(0) & velm_bit(VELM_IRQ_SDI_LOCKED_CHANGE));
    EXPECT_EQ(card.read(0, REG_STAT_NUM_PIXELS), 1280u);
    EXPECT_EQ(card.read(0, REG_STAT_NUM_LINES), 720u);
    EXPECT_EQ(card.board->receiver_register(SDI_RX_REG_MODE) >> 8, 3);
    EXPECT_EQ(card.read(0, REG_STAT_DMA_PERF_TIMED) & 0xFFFF, 50u);
    // A standard the card does not know is refused.
    EXPECT_FALSE(card.board->change_standard("1080x7", 0));
}

TEST(Signal, ScheduledLossAndReturnHappenAtTheirFrames) {
    CardFixture card("mode=stepped standard=720p50 fault=loss@3+2");
    ASSERT_TRUE(card.board->step_to_signal_event());
    // At 50 frames per second a frame lasts 20 ms, so a loss at frame 3 falls at 60 ms and the
    // return two frames later at 100 ms.
    EXPECT_EQ(card.board->card_time_ns(), 60000000u);
    EXPECT_FALSE(locked(card));
    ASSERT_TRUE(card.board->step_to_signal_event());
    EXPECT_EQ(card.board->card_time_ns(), 100000000u);
    EXPECT_TRUE(locked(card));
    // With both scheduled events used up there is nothing left to step to.
    EXPECT_FALSE(card.board->step_to_signal_event());
}

TEST(Signal, NoFramesWhileTheSignalIsLost) {
    CardFixture card("mode=stepped standard=576i50");
    card.program_queue(0, 0, card.allocate_bytes(1920 * 576));
    card.capture(0, true);
    card.board->set_signal(false);
    card.board->step(3);
    // Capture is on and a queue is loaded, yet a lost signal counts neither as a completed frame
    // nor as a drop.
    EXPECT_EQ(card.board->counters(0).completed + card.board->counters(0).dropped, 0u);
    card.board->set_signal(true);
    card.board->step(1);
    // The queue loaded before the loss is still valid and takes the first frame after the return.
    EXPECT_EQ(card.board->counters(0).completed, 1u);
}

struct ReceiverCase {
    const char* description;
    uint16_t mode;
    uint16_t format_bits; // 0x022 bits 11, 13, 14
    uint16_t audio_202;
    uint16_t audio_403;
    // Whole frames per second, rounded up for the fractional standards: 23.98 gives 24, and 59.94
    // interlaced fields give 30.
    uint16_t rate;
};

TEST(Signal, ReceiverRegistersDescribeTheInput) {
    const ReceiverCase cases[] = {
        {"standard=1080i50", 10, 0x0800, 0x1E, 0, 25},
        {"standard=1080p24", 16, 0x2000, 0x1E, 0, 24},
        {"standard=1080p23.98 regset=1", 17, 0x6000, 0, 0xF0, 24},
        {"standard=1080i59.94 audio=none", 9, 0x0800, 0, 0, 30},
        {"standard=none", 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CardFixture card(std::string("mode=stepped ") + c.description);
        SCOPED_TRACE(c.description);
        EXPECT_EQ(card.board->receiver_register(SDI_RX_REG_MODE) >> 8, c.mode);
        EXPECT_EQ(card.board->receiver_register(SDI_RX_REG_FORMAT), c.format_bits);
        EXPECT_EQ(card.board->receiver_register(SDI_RX_REG_AUDIO_STATUS), c.audio_202);
        // Audio status appears in one of the two registers: 0x1E in the first by default, 0xF0 in
        // the alternate one with regset=1. The ancillary data bit must be set if either is
        // nonzero.
        EXPECT_EQ(card.board->receiver_register(SDI_RX_REG_AUDIO_STATUS_ALT), c.audio_403);
        EXPECT_EQ(card.read(0, REG_STAT_DMA_PERF_TIMED) & 0xFFFF, c.rate);
        bool audio = c.audio_202 | c.audio_403;
        EXPECT_EQ(bool(card.read(0, REG_SDI_DISCRETES) & velm_bit(VELM_SDI_Y1_ANC)), audio);
    }
}

TEST(Signal, ScheduledRemovalAndArrivalReachThePresenceCallback) {
    CardFixture card("mode=stepped standard=720p50 fault=remove@2+3");
    std::vector<bool> presence;
    card.board->set_presence_callback([&](bool p) { presence.push_back(p); });
    card.board->step(2);
    EXPECT_FALSE(card.board->present());
    EXPECT_EQ(card.read(0, REG_IRQ_STATUS), ~uint64_t(0));
    // Steps keep counting while the card is absent; otherwise the scheduled arrival, three frames
    // after the removal, would never come.
    card.board->step(3);
    EXPECT_TRUE(card.board->present());
    EXPECT_EQ(presence, (std::vector<bool>{false, true}));
    card.board->set_presence_callback(nullptr);
}

} // namespace

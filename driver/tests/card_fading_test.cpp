// A card that leaves in the middle of an interrupt: its registers read all ones before anybody
// reports the removal. The interrupt routine claims nothing it read as all ones, and a transfer
// whose completion it saw but whose record it could no longer read is handed out as aborted.
#include "dma_fixture.h"
#include "fading_card.h"

#include "velm/kernel/test_interrupts.h"

namespace velm::driver_test {
namespace {

constexpr char kBoard[] = "board standard=576i50 mode=stepped";
constexpr UCHAR k8Bit = 1;

class CardFading : public DmaTest {
protected:
    // Boots a stepped board seen through a fading bus and grabs channel 0 into a ring of five.
    void grab_through_fading_card() {
        std::string error;
        machine_ = sim::machine_from_description(kBoard, error);
        ASSERT_TRUE(machine_) << error;
        card_ = std::make_shared<FadingCard>(machine_->devices().at(0));
        ASSERT_EQ(kernel::test::boot(std::make_shared<OneCardMachine>(card_), VELM_DRIVER_PATH),
                  STATUS_SUCCESS);
        open_client();
        ASSERT_TRUE(prepare(0, k8Bit).ok);
        register_ring(0, 5);
        ASSERT_TRUE(start(0).ok);
    }
    Record lock_now() {
        Reply r = lock(0);
        EXPECT_TRUE(r.ok) << r.error;
        return locked(r);
    }

    std::shared_ptr<FadingCard> card_;
};

TEST_F(CardFading, InterruptReadingAllOnesIsNotClaimedAndLosesNothing) {
    grab_through_fading_card();
    kernel::test::hold_interrupts(0);
    step(1); // a completion waits on the asserted line
    card_->fade_all();
    const kernel::test::InterruptCounts before = kernel::test::interrupt_counts(0);
    kernel::test::hold_interrupts(0, 1);
    ASSERT_TRUE(kernel::test::wait_idle(0));
    const kernel::test::InterruptCounts after = kernel::test::interrupt_counts(0);
    EXPECT_EQ(after.passes, before.passes + 1);
    EXPECT_EQ(after.claimed, before.claimed) << "an all-ones status was claimed";
    EXPECT_EQ(card_->lost_writes(), 0u) << "the routine acknowledged what it could not read";

    card_->restore();
    kernel::test::resume_interrupts(0);
    ASSERT_TRUE(kernel::test::wait_idle(0));
    Record frame = lock_now();
    EXPECT_EQ(frame.dma_status, (ULONG)VELM_DMA_STATUS_OK);
    EXPECT_EQ(frame.fnum, 1u);
}

TEST_F(CardFading, CompletionWhoseRecordReadsAllOnesIsHandedOutAsAborted) {
    grab_through_fading_card();
    // The status still showed the completion; the card left before its record was read.
    card_->fade({{0, REG_STAT_DMA_TIMESTAMP}, {0, REG_DMA_COUNT1}});
    step(1);
    card_->restore();
    Record lost = lock_now();
    EXPECT_EQ(lost.dma_status, (ULONG)VELM_DMA_STATUS_ABORTED);
    EXPECT_EQ(lost.state, (ULONG)DMA_BUFFER_LOCKED);
    // The card counted a completion: handed out aborted frames may exceed its aborts.
    EXPECT_EQ(board()->counters(0).completed, 1u);
    EXPECT_EQ(board()->counters(0).aborted, 0u);

    step(1);
    Record next = lock_now();
    EXPECT_EQ(next.dma_status, (ULONG)VELM_DMA_STATUS_OK);
    EXPECT_EQ(next.fnum, 2u);
}

} // namespace
} // namespace velm::driver_test

// Fault soak: both ports of a free-running board grab through libORVSDI.so while faults strike
// at random from a seeded generator (VELM_SOAK_SEED), until port 0 has delivered
// VELM_SOAK_FRAMES valid frames. Every frame is checked as it arrives (port_checker.h); at the
// end the card's counters are compared with the SDK's statistics, and nothing may be left over:
// handles, requests, DMA faults, pool memory.
#include "fading_card.h"
#include "fault_plan.h"
#include "port_checker.h"
#include "soak_options.h"

#include "sdk_test.h"
#include "velm_regs.h"

#include "velm/win32/object.h"

#include <chrono>
#include <cstdio>

namespace {

using namespace std::chrono_literals;
using velm::sim::ChannelCounters;

constexpr auto kWait = 30s;
constexpr size_t kQueues = 2; // transfers in flight on a channel
constexpr const char* kStandards[2] = {"1080i50", "720p50"};

ChannelCounters operator-(const ChannelCounters& a, const ChannelCounters& b) {
    ChannelCounters d;
    d.completed = a.completed - b.completed;
    d.dropped = a.dropped - b.dropped;
    d.aborted = a.aborted - b.aborted;
    d.overruns = a.overruns - b.overruns;
    return d;
}

class FaultSoak : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        handles_before_ = velm::win32::open_handle_count();
    }
    void TearDown() override {
        for (PortChecker& checker : checkers_)
            checker.release();
        grabber_.reset();
        SdkTest::TearDown();
    }

    void boot_free_running();
    void start(BYTE port);
    void run_faults();
    void inject(Fault fault);
    void lose_and_restore_signal();
    void change_format();
    void remove_and_return();
    void power_cycle();
    void stall_client();
    void card_resets(); // the card is off: its counters start again when it comes back
    void expect_both_ports_deliver(Fault after);
    void expect_statistics_match_the_card();
    void expect_delivered_ended_on_the_card(BYTE port);
    uint64_t records_read_leaving(BYTE port) const;
    void expect_nothing_left();
    void print_report(std::chrono::duration<double> took) const;

    void* grabber() const { return grabber_.get(); }

    SoakOptions options_ = soak_options_from_environment();
    FaultPlan plan_{options_.seed};
    FaultCounts injected_{};
    PortChecker checkers_[2]{PortChecker(0), PortChecker(1)};
    ChannelCounters epoch_start_[2]{};
    ORVSDI_CameraData camera_data_[2]{};
    Grabber grabber_;
    size_t handles_before_ = 0;
    size_t removals_ = 0;
    std::shared_ptr<velm::driver_test::FadingCard> bus_; // the board as the driver sees it
    unsigned standard_ = 0;
};

void FaultSoak::boot_free_running() {
    velm::sim::MachineConfig config = velm::sim::default_machine_config();
    config.boards.at(0).standard = kStandards[standard_];
    std::shared_ptr<velm::sim::SimMachine> machine = velm::sim::SimMachine::create(config);
    bus_ = std::make_shared<velm::driver_test::FadingCard>(machine->board(0));
    bus_->watch(
        {{0, REG_DMA_COUNT1}, {0, REG_DMA_COUNT2}, {1, REG_DMA_COUNT1}, {1, REG_DMA_COUNT2}});
    ASSERT_EQ(machine_.boot(machine, std::make_shared<velm::driver_test::OneCardMachine>(bus_)),
              0); // STATUS_SUCCESS
}

// Video frames are checked in the layout the board's status gives right before the start.
void FaultSoak::start(BYTE port) {
    ORVSDI_CameraStatus status{};
    ASSERT_EQ(sdk().ORVSDI_GetCameraStatus(grabber(), 0, &status), ORVSDI_STATUS_OK);
    velm::sim::RawLayout layout;
    layout.pixel_format = PIXEL_FORMAT_YCRCB_20BIT;
    layout.width = status.Width;
    layout.height = status.Height;
    layout.interlaced = status.Mode == CAMERA_MODE_INTERLACED;
    checkers_[port].expect_layout(
        layout, velm::sim::raw_line_bytes(layout.pixel_format, layout.width) * layout.height);
    camera_data_[port] = {};
    camera_data_[port].PixelFormat = PIXEL_FORMAT_YCRCB_20BIT;
    ASSERT_EQ(sdk().ORVSDI_StartGrab(grabber(), port, 0, &camera_data_[port], PortChecker::Callback,
                                     &checkers_[port]),
              ORVSDI_STATUS_OK);
}

void FaultSoak::run_faults() {
    while (checkers_[0].summary().valid < options_.frames || !plan_.every_kind_drawn()) {
        const uint64_t next = checkers_[0].summary().valid + plan_.between(5, 40);
        ASSERT_TRUE(checkers_[0].wait_valid(next, kWait)) << "port 0 stopped delivering";
        const Fault fault = plan_.next_fault();
        ++injected_[size_t(fault)];
        inject(fault);
        if (HasFatalFailure())
            return;
        expect_both_ports_deliver(fault);
        if (HasFatalFailure())
            return;
    }
}

void FaultSoak::inject(Fault fault) {
    switch (fault) {
    case Fault::dma_abort:
        board().inject(velm::sim::OneShotFault::dma_abort, plan_.port());
        break;
    case Fault::fifo_overrun:
        board().inject(velm::sim::OneShotFault::fifo_overrun, plan_.port());
        break;
    case Fault::signal_loss:
        lose_and_restore_signal();
        break;
    case Fault::format_change:
        change_format();
        break;
    case Fault::removal:
        remove_and_return();
        break;
    case Fault::power_cycle:
        power_cycle();
        break;
    case Fault::client_stall:
        stall_client();
        break;
    }
}

// The driver sees the loss (its DPC pauses both channels) before the signal returns.
void FaultSoak::lose_and_restore_signal() {
    board().set_signal(false);
    ASSERT_TRUE(velm::kernel::test::wait_idle(0));
    board().set_signal(true);
}

// Both grabs end with a status-32 frame (the audio port follows the video input's lock) and the
// client starts them again on the new format.
void FaultSoak::change_format() {
    const uint64_t ended[2] = {checkers_[0].summary().disconnected,
                               checkers_[1].summary().disconnected};
    standard_ ^= 1;
    board().set_signal(false);
    ASSERT_TRUE(velm::kernel::test::wait_idle(0));
    ASSERT_TRUE(board().change_standard(kStandards[standard_], 0));
    for (BYTE port : {0, 1}) {
        ASSERT_TRUE(checkers_[port].wait_disconnected(ended[port] + 1, kWait))
            << "no format change seen on port " << int(port);
        start(port);
    }
}

// Only the interrupt pass that the removal cuts short reads a completion's record from the
// leaving card: at most one per queue.
void FaultSoak::remove_and_return() {
    const uint64_t leaving[2] = {records_read_leaving(0), records_read_leaving(1)};
    board().remove();
    ASSERT_TRUE(removals_handled(++removals_)) << debugger_.text();
    for (BYTE port : {0, 1})
        EXPECT_LE(records_read_leaving(port) - leaving[port], kQueues)
            << "port " << int(port) << ", removal " << removals_;
    card_resets();
    board().arrive();
    ASSERT_TRUE(arrivals_handled(removals_)) << debugger_.text();
}

void FaultSoak::power_cycle() {
    velm::kernel::test::power_down(0);
    card_resets();
    velm::kernel::test::power_up(0);
}

// The stalled port's ring runs full while the other port goes on; the frame the stalled
// callback holds must not change.
void FaultSoak::stall_client() {
    const unsigned port = plan_.port();
    PortChecker& stalled = checkers_[port];
    PortChecker& other = checkers_[1 - port];
    stalled.stall_next();
    ASSERT_TRUE(stalled.stalled(kWait)) << "port " << port << " never called back";
    const uint64_t until = other.summary().valid + plan_.between(15, 40);
    const bool other_went_on = other.wait_valid(until, kWait);
    stalled.release();
    ASSERT_TRUE(other_went_on) << "port " << 1 - port << " stopped while port " << port
                               << " stalled";
}

// While the card is off or away it counts nothing, so its counters are exact here.
void FaultSoak::card_resets() {
    for (unsigned port : {0u, 1u}) {
        epoch_start_[port] = board().counters(port);
        checkers_[port].card_reset();
    }
}

void FaultSoak::expect_both_ports_deliver(Fault after) {
    const uint64_t video = checkers_[0].summary().valid + plan_.between(3, 10);
    const uint64_t audio = checkers_[1].summary().valid + 2;
    ASSERT_TRUE(checkers_[0].wait_valid(video, kWait))
        << "no video frames after " << fault_name(after);
    ASSERT_TRUE(checkers_[1].wait_valid(audio, kWait))
        << "no audio blocks after " << fault_name(after);
}

// With the signal gone the card stands still; the statistics registers count since its last
// reset, in 16 bits.
void FaultSoak::expect_statistics_match_the_card() {
    board().set_signal(false);
    ASSERT_TRUE(velm::kernel::test::wait_idle(0));
    for (BYTE port : {0, 1}) {
        ORVSDI_GrabStat stat{};
        ASSERT_EQ(sdk().ORVSDI_GetGrabStat(grabber(), port, &stat), ORVSDI_STATUS_OK);
        const ChannelCounters card = board().counters(port) - epoch_start_[port];
        EXPECT_EQ(stat.DropCount, card.dropped & 0xFFFF) << "port " << int(port);
        EXPECT_EQ(stat.OverrunCount, card.overruns & 0xFFFF) << "port " << int(port);
        EXPECT_EQ(stat.GrabbingCount, card.completed & 0xFFFF) << "port " << int(port);
        expect_delivered_ended_on_the_card(port);
    }
}

// Every frame handed out ended on the card, and nothing is counted twice: an aborted frame
// beyond the card's aborts is a completion (the card counted it completed) whose record the
// driver read while the card was being removed. Those reads come back all ones, so the driver
// hands the frame out as aborted (the driver's CardFading test); the bus counts them.
void FaultSoak::expect_delivered_ended_on_the_card(BYTE port) {
    const PortChecker::Summary seen = checkers_[port].summary();
    const ChannelCounters total = board().counters(port);
    EXPECT_LE(seen.valid, total.completed) << "port " << int(port);
    EXPECT_LE(seen.valid + seen.aborted, total.completed + total.aborted) << "port " << int(port);
    EXPECT_LE(seen.aborted, total.aborted + records_read_leaving(port)) << "port " << int(port);
}

// Completions on the port whose transferred byte count the driver read as all ones.
uint64_t FaultSoak::records_read_leaving(BYTE port) const {
    return bus_->all_ones_reads(port, REG_DMA_COUNT1) + bus_->all_ones_reads(port, REG_DMA_COUNT2);
}

void FaultSoak::expect_nothing_left() {
    for (BYTE port : {0, 1})
        EXPECT_EQ(sdk().ORVSDI_StopGrab(grabber(), port), ORVSDI_STATUS_OK);
    for (const PortChecker& checker : checkers_)
        for (const std::string& violation : checker.violations())
            ADD_FAILURE() << violation;
    grabber_.reset();
    for (const auto& report : velm::kernel::test::reports())
        ADD_FAILURE() << "request checker: " << report.text;
    EXPECT_TRUE(velm::kernel::test::dma_faults().empty());
    velm::kernel::test::shutdown();
    EXPECT_EQ(velm::win32::open_handle_count(), handles_before_);
    EXPECT_EQ(velm::kernel::test::pool_bytes(0), 0u);
}

void FaultSoak::print_report(std::chrono::duration<double> took) const {
    std::printf("soak: seed %llu%s, %.1f s\n", static_cast<unsigned long long>(options_.seed),
                options_.seed_from_environment ? " (VELM_SOAK_SEED)" : "", took.count());
    for (size_t kind = 0; kind < kFaultKinds; ++kind)
        std::printf("soak: %-32s %u\n", std::string(fault_name(Fault(kind))).c_str(),
                    injected_[kind]);
    for (unsigned port : {0u, 1u}) {
        const PortChecker::Summary seen = checkers_[port].summary();
        const ChannelCounters card = board().counters(port);
        std::printf("soak: port %u card completed %llu aborted %llu dropped %llu overruns %llu; "
                    "delivered valid %llu aborted %llu format ends %llu, not delivered (reused "
                    "or discarded at a stop) %llu, stalls %llu, counter restarts %llu, records "
                    "read from the leaving card %llu\n",
                    port, (unsigned long long)card.completed, (unsigned long long)card.aborted,
                    (unsigned long long)card.dropped, (unsigned long long)card.overruns,
                    (unsigned long long)seen.valid, (unsigned long long)seen.aborted,
                    (unsigned long long)seen.disconnected,
                    (unsigned long long)(card.completed - seen.valid),
                    (unsigned long long)seen.stalls, (unsigned long long)seen.restarts_seen,
                    (unsigned long long)records_read_leaving(BYTE(port)));
    }
    std::fflush(stdout);
}

TEST_F(FaultSoak, BothPortsGrabThroughRandomFaults) {
    std::printf("soak: seed %llu (set VELM_SOAK_SEED to repeat), %u frames\n",
                static_cast<unsigned long long>(options_.seed), options_.frames);
    std::fflush(stdout);
    const auto began = std::chrono::steady_clock::now();
    boot_free_running();
    ASSERT_FALSE(HasFatalFailure());
    grabber_.reset(sdk().ORVSDI_Init());
    ASSERT_NE(grabber_, nullptr);
    for (BYTE port : {0, 1}) {
        ASSERT_EQ(sdk().ORVSDI_GetDMAAccess(grabber(), port), ORVSDI_STATUS_OK);
        start(port);
        ASSERT_FALSE(HasFatalFailure());
    }
    run_faults();
    if (!HasFatalFailure())
        expect_statistics_match_the_card();
    print_report(std::chrono::steady_clock::now() - began);
    expect_nothing_left();
}

} // namespace

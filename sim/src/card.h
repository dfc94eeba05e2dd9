// The simulated card: PCI configuration space, one or two register windows, the DMA engine of
// each channel, the SDI receiver, the UART and the interrupt line, driven through card time
// either by its own thread (free-running) or by a test (stepped).
#pragma once

#include "audio_source.h"
#include "converter.h"
#include "dma_channel.h"
#include "frame_renderer.h"
#include "level_notifier.h"
#include "sdi_receiver.h"
#include "timeline.h"
#include "uart.h"
#include "velm/sim/machine.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace velm::sim {

class Card final : public Board {
public:
    Card(const BoardConfig& config, unsigned index, double time_scale);
    ~Card() override;

    // PciDevice
    void read_config(uint32_t offset, void* data, uint32_t size) const override;
    std::vector<uint64_t> windows() const override { return config_.windows; }
    uint64_t read64(size_t window, uint64_t offset) override;
    void write64(size_t window, uint64_t offset, uint64_t value) override;
    uint32_t interrupt_vector() const override { return vector_; }
    bool interrupt_asserted() const override { return line_.level(); }
    void set_interrupt_callback(std::function<void(bool)> callback) override;
    bool present() const override { return presence_.level(); }
    void set_presence_callback(std::function<void(bool)> callback) override;
    void set_powered(bool on) override;
    void attach_dma(DmaPort* port) override;
    uint32_t slot() const override { return slot_; }
    std::string location() const override { return location_; }

    // Board
    bool step(unsigned frames) override;
    bool step_audio_blocks(unsigned blocks) override;
    bool step_to_signal_event() override;
    void set_signal(bool present) override;
    bool change_standard(std::string_view name, uint64_t gap_frames) override;
    void inject(OneShotFault fault, unsigned channel) override;
    void set_i2c_stuck(bool stuck) override;
    void set_pattern_mismatch(bool mismatch) override;
    void remove() override;
    void arrive() override;
    ChannelCounters counters(unsigned channel) const override;
    BoardCounters board_counters() const override;
    uint16_t receiver_register(uint16_t address) const override;
    uint64_t card_time_ns() const override;
    const BoardConfig& config() const override { return config_; }
    void uart_peer_send(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> uart_peer_take() override;

private:
    static constexpr unsigned kChannels = 2;
    static constexpr unsigned kNoChannel = ~0u;

    struct Channel {
        explicit Channel(unsigned dma_busy_reads) : dma(dma_busy_reads) {}
        std::array<uint64_t, 512> plain{}; // registers that only hold what was written
        DmaChannel dma;
        uint64_t irq_events = 0; // latched interrupt events (write 1 to clear)
        uint64_t irq_held = 0;   // events held back to be raised with the next completion
        bool field_indicator = false;
        std::array<bool, 4> armed{}; // one-shot faults for the next transfer
        ChannelCounters counters;
    };

    struct Transfer; // card_transfer.cpp

    // Registers (card_registers.cpp); all under mutex_.
    unsigned channel_of_window(size_t window) const;
    bool valid_access(size_t window, uint64_t offset) const;
    uint64_t read_register(unsigned channel, uint64_t offset);
    void write_register(unsigned channel, uint64_t offset, uint64_t value);
    uint64_t irq_status(unsigned channel) const;
    void write_irq_status(unsigned channel, uint64_t value);
    void write_lut(uint64_t value);
    void write_uart_data(uint64_t value);
    void reset_registers();
    void update_line(bool end_of_service);
    void raise(unsigned channel, unsigned bit);
    void update_receiver_input();
    VideoParams video_params() const;

    // Transfers (card_transfer.cpp); called while processing an event.
    void run_video_transfer(VideoPart part);
    void run_audio_transfer(uint64_t block);
    bool begin_transfer(unsigned channel, size_t bytes, Transfer& t);
    bool write_pages(Transfer& t, const std::vector<uint8_t>& data); // false: abandoned
    void finish_transfer(Transfer& t, bool written);
    bool transfer_still_valid(const Transfer& t) const;

    // Card time (card_events.cpp).
    Event process_next_event();
    bool step_until(unsigned count, bool (*counts)(const Event&));
    void apply(const ScheduledAction& action);
    void schedule_faults();
    void set_input(bool locked, const VideoStandard* standard);
    void set_presence(bool present);
    void notify(); // tells the callbacks of level changes; call without mutex_

    // Free-running (card_runner.cpp).
    void run_free();
    void wake_runner();

    const BoardConfig config_;
    const uint32_t slot_;
    const uint32_t vector_;
    const std::string location_;
    const std::array<uint8_t, 256> config_space_;
    const double time_scale_;
    std::array<unsigned, 8> window_channel_{};
    unsigned channel_count_ = 0;

    // Lock order: event_mutex_ (one event at a time), then mutex_ (registers and state).
    mutable std::mutex event_mutex_;
    mutable std::mutex mutex_;

    std::array<Channel, kChannels> channels_;
    SdiReceiver receiver_;
    Uart uart_;
    bool uart_present_;
    std::array<uint32_t, 256> lut_{};
    uint64_t converter_generation_ = 0;
    bool powered_ = true;
    bool removed_ = false;
    bool locked_ = false;
    const VideoStandard* standard_; // the last standard seen
    bool pattern_mismatch_;
    bool i2c_stuck_;
    DmaPort* port_ = nullptr;
    BoardCounters board_counters_;
    bool line_latched_ = false;
    std::optional<std::chrono::steady_clock::time_point> uart_done_at_;

    Timeline timeline_;      // under event_mutex_
    FrameRenderer renderer_; // under event_mutex_
    AudioSource audio_;      // under event_mutex_

    LevelNotifier line_{false};
    LevelNotifier presence_{true};

    std::mutex runner_mutex_;
    std::condition_variable runner_cv_;
    bool runner_stop_ = false;
    bool runner_wake_ = false;
    std::thread runner_;
};

} // namespace velm::sim

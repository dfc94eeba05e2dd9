/*
 * Presents the board to a driver and to a test: it sets up windows, channels and the fault
 * schedule, routes 64-bit register accesses, and handles power, removal and arrival. An access
 * passes the presence and power checks, then the bounds check, and then goes to the channel that
 * owns the window. State behind the registers changes under mutex_, while notify tells the
 * callbacks about the interrupt line and presence after that lock is released. A free-running card
 * also has a thread, started last in the constructor and joined in the destructor.
 */
#include "card.h"

#include "config_space.h"
#include "velm_regs.h"

#include <algorithm>
#include <cstring>

namespace velm::sim {

namespace {

constexpr uint64_t kWindowBase = 0xF0000000;
constexpr uint64_t kWindowSpacing = 0x100000;
constexpr uint32_t kFirstVector = 16;

std::string default_location(unsigned index) {
    return "PCI bus " + std::to_string(index + 2) + ", device 0, function 0";
}

// The timeline needs a frame rate even when the configured name is unknown. The card then stays
// unlocked with a null standard_, and only its timing follows 1080i50, which must therefore be in
// the table.
const VideoStandard& timing_standard(const VideoStandard* standard) {
    return standard != nullptr ? *standard : *find_standard("1080i50");
}

} // namespace

// Initialisation follows the order of the members in the class: timeline_ is built from standard_,
// so standard_ must stay declared before it. Index 1 gives vector 17, window base 0xF0100000 and,
// by default, slot 2 on bus 3.
Card::Card(const BoardConfig& config, unsigned index, double time_scale)
    : config_(config), slot_(config.slot.value_or(index + 1)), vector_(kFirstVector + index),
      location_(config.location.empty() ? default_location(index) : config.location),
      config_space_(build_config_space({config.vendor_id, config.device_id, config.windows,
                                        kWindowBase + index * kWindowSpacing,
                                        uint8_t(kFirstVector + index)})),
      time_scale_(time_scale > 0 ? time_scale : 1.0), channels_{Channel(config.dma_busy_reads),
                                                                Channel(config.dma_busy_reads)},
      receiver_(config.i2c_busy_reads), uart_(config.uart),
      uart_present_(config.device_id == VELM_PCI_DEVICE_ID_UART),
      locked_(find_standard(config.standard) != nullptr), standard_(find_standard(config.standard)),
      pattern_mismatch_(config.pattern_mismatch), i2c_stuck_(config.i2c_stuck),
      timeline_(timing_standard(standard_)), renderer_(config.pattern),
      audio_(config.audio, config.tone_hz) {
    // Register windows are the first two 4 KiB BARs; any other BAR is inert memory.
    window_channel_.fill(kNoChannel);
    // Channels are handed out in window order. With a register window, a larger window and another
    // register window, window 0 gets channel 0, window 1 none and window 2 channel 1.
    for (size_t i = 0; i < config_.windows.size() && i < window_channel_.size(); ++i) {
        if (config_.windows[i] == VELM_REG_WINDOW_SIZE && channel_count_ < kChannels) {
            window_channel_[i] = channel_count_++;
        }
    }
    {
        std::lock_guard lock(mutex_);
        reset_registers();
    }
    // The schedule is filled before the thread starts, so the runner cannot pass a fault that is
    // not yet in the timeline.
    schedule_faults();
    if (!config_.stepped) {
        runner_ = std::thread(&Card::run_free, this);
    }
}

Card::~Card() {
    {
        // Setting the flag under the runner's mutex keeps a thread that is about to wait from
        // missing both the flag and the notification.
        std::lock_guard lock(runner_mutex_);
        runner_stop_ = true;
    }
    runner_cv_.notify_all();
    if (runner_.joinable()) {
        runner_.join();
    }
}

void Card::read_config(uint32_t offset, void* data, uint32_t size) const {
    auto* out = static_cast<uint8_t*>(data);
    std::lock_guard lock(mutex_);
    for (uint32_t i = 0; i < size; ++i) {
        uint32_t at = offset + i;
        // Configuration space answers even with the power off; only removal or an address past its
        // 256 bytes gives 0xFF.
        out[i] = (removed_ || at >= config_space_.size()) ? 0xFF : config_space_[at];
    }
}

unsigned Card::channel_of_window(size_t window) const {
    return window < window_channel_.size() ? window_channel_[window] : kNoChannel;
}

// An aligned 64-bit access that lies inside an existing window.
bool Card::valid_access(size_t window, uint64_t offset) const {
    // The offset is compared with the size before the subtraction, which would otherwise wrap. In
    // a window of 4096 bytes, offset 4088 is the last one accepted.
    return window < config_.windows.size() && offset % 8 == 0 && offset < config_.windows[window] &&
           config_.windows[window] - offset >= 8;
}

uint64_t Card::read64(size_t window, uint64_t offset) {
    std::lock_guard lock(mutex_);
    // An absent or unpowered card reads as all ones and does not count a bad access, whatever the
    // offset. A valid read of a window without a channel gives 0 instead.
    if (removed_ || !powered_) {
        return ~uint64_t(0);
    }
    if (!valid_access(window, offset)) {
        ++board_counters_.bad_accesses;
        return ~uint64_t(0);
    }
    unsigned channel = channel_of_window(window);
    return channel == kNoChannel ? 0 : read_register(channel, offset);
}

void Card::write64(size_t window, uint64_t offset, uint64_t value) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (removed_ || !powered_) {
            return;
        }
        if (!valid_access(window, offset)) {
            ++board_counters_.bad_accesses;
            return;
        }
        unsigned channel = channel_of_window(window);
        if (channel == kNoChannel) {
            return;
        }
        write_register(channel, offset, value);
        // A pending UART byte has a deadline for the runner. The check needs mutex_, but the
        // wake-up waits until the lock is dropped.
        wake = uart_done_at_.has_value();
    }
    notify();
    if (wake) {
        wake_runner();
    }
}

void Card::set_interrupt_callback(std::function<void(bool)> callback) {
    line_.set_callback(std::move(callback));
}

void Card::set_presence_callback(std::function<void(bool)> callback) {
    presence_.set_callback(std::move(callback));
}

void Card::set_powered(bool on) {
    {
        std::lock_guard lock(mutex_);
        // Repeating the current state does nothing, so a second power-on does not wipe registers
        // that have been set up since.
        if (on == powered_) {
            return;
        }
        powered_ = on;
        if (on) {
            reset_registers(); // volatile state is lost while the power is off
        } else {
            line_latched_ = false;
            line_.set(false);
        }
    }
    notify();
}

void Card::attach_dma(DmaPort* port) {
    std::lock_guard lock(mutex_);
    port_ = port;
}

void Card::remove() {
    {
        std::lock_guard lock(mutex_);
        removed_ = true;
        line_latched_ = false;
        line_.set(false);
    }
    presence_.set(false);
    notify();
}

void Card::arrive() {
    {
        std::lock_guard lock(mutex_);
        removed_ = false;
        // A card that returns is powered and reset, even if it was switched off before its
        // removal.
        powered_ = true;
        reset_registers();
    }
    presence_.set(true);
    notify();
}

void Card::notify() {
    line_.deliver();
    presence_.deliver();
}

void Card::inject(OneShotFault fault, unsigned channel) {
    std::lock_guard lock(mutex_);
    if (channel < kChannels) {
        // The fault stays armed for the channel's next transfer, but a register reset disarms it.
        channels_[channel].armed[size_t(fault)] = true;
    }
}

void Card::set_i2c_stuck(bool stuck) {
    std::lock_guard lock(mutex_);
    // The card keeps its own copy because reset_registers resets the receiver and must then apply
    // the setting again.
    i2c_stuck_ = stuck;
    receiver_.set_stuck(stuck);
}

void Card::set_pattern_mismatch(bool mismatch) {
    std::lock_guard lock(mutex_);
    pattern_mismatch_ = mismatch;
}

ChannelCounters Card::counters(unsigned channel) const {
    std::lock_guard lock(mutex_);
    return channel < kChannels ? channels_[channel].counters : ChannelCounters{};
}

BoardCounters Card::board_counters() const {
    std::lock_guard lock(mutex_);
    // The UART keeps its own totals, so they are merged into a copy taken under the same lock as
    // the other counters.
    BoardCounters c = board_counters_;
    c.uart_sent = uart_.sent();
    c.uart_lost = uart_.lost();
    return c;
}

uint16_t Card::receiver_register(uint16_t address) const {
    std::lock_guard lock(mutex_);
    return receiver_.read_register(address);
}

uint64_t Card::card_time_ns() const {
    // Taking event_mutex_ makes this wait for an event, or a whole step call, in progress on
    // another thread.
    std::lock_guard lock(event_mutex_);
    return timeline_.now();
}

void Card::uart_peer_send(std::span<const uint8_t> bytes) {
    {
        std::lock_guard lock(mutex_);
        uart_.peer_send(bytes);
        // A received byte can raise the line if its interrupt is enabled; passing false means this
        // call cannot lower it.
        update_line(false);
    }
    notify();
}

std::vector<uint8_t> Card::uart_peer_take() {
    std::lock_guard lock(mutex_);
    return uart_.peer_take();
}

} // namespace velm::sim

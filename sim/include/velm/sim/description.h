// A simulated machine's description: its boards and what each one carries. Parsed from the
// text in VELMORA_SIM (README.md documents the syntax).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velm::sim {

enum class Pattern { bars, grey, black, red, green, blue, ramp };
enum class AudioContent { tone, silence, none };
enum class UartFarEnd { loopback, silent, peer };

// Faults that strike the next transfer of a channel once.
enum class OneShotFault { dma_abort, fifo_overrun, ptrq_abort, paired_completions };

enum class ScheduledKind { signal_loss, format_change, removal, one_shot };

// A fault at a frame of card time (frame N starts N frame periods after the machine starts).
struct ScheduledFault {
    ScheduledKind kind = ScheduledKind::signal_loss;
    uint64_t frame = 0;
    std::optional<uint64_t> gap; // frames until the signal or the board returns
    OneShotFault one_shot = OneShotFault::dma_abort;
    unsigned channel = 0; // one-shot faults
    std::string standard; // format change: the standard that returns
};

struct BoardConfig {
    uint16_t vendor_id;
    uint16_t device_id = 0x0012;
    std::vector<uint64_t> windows{4096, 4096}; // memory BAR sizes in order
    std::optional<uint32_t> slot;              // default: board index + 1
    std::string location;                      // default: derived from the board index
    std::string standard = "1080i50";          // "none": no input signal
    Pattern pattern = Pattern::bars;
    AudioContent audio = AudioContent::tone;
    unsigned tone_hz = 1000;
    UartFarEnd uart = UartFarEnd::loopback;
    bool stepped = false;
    unsigned i2c_busy_reads = 2; // reads of REG_SDI_I2C that show busy after a command
    unsigned dma_busy_reads = 2; // reads of REG_STAT_DMA_PERF that show busy after capture off
    unsigned receiver_register_set = 0; // receiver register 0x022 bit 14
    uint64_t gap_frames = 25;           // default gap of a signal loss or format change
    bool i2c_stuck = false;
    bool pattern_mismatch = false;
    std::vector<ScheduledFault> faults;

    BoardConfig();
};

struct MachineConfig {
    std::vector<BoardConfig> boards;
    double time_scale = 1.0; // divides the card's frame period in free-running mode
};

// One free-running board: device id 0x0012, two windows, UART in loopback, 1080i50 colour bars
// with a 1 kHz tone. The time scale comes from VELMORA_TIME_SCALE.
MachineConfig default_machine_config();

// The time scale from VELMORA_TIME_SCALE (1 when unset or invalid).
double time_scale_from_environment();

// Parses a machine description. On failure returns nothing and sets error.
std::optional<MachineConfig> parse_machine_description(std::string_view text, std::string& error);

} // namespace velm::sim

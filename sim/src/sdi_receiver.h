// The SDI receiver chip behind REG_SDI_I2C: a file of 16-bit registers reached by commands
// that keep the register busy for a number of reads, never for a length of time.
#pragma once

#include "velm/sim/standards.h"

#include <array>
#include <cstdint>

namespace velm::sim {

struct ReceiverInput {
    const VideoStandard* standard = nullptr; // the last standard seen (kept while unlocked)
    bool locked = false;
    bool audio = false;        // embedded audio carried while locked
    unsigned register_set = 0; // register 0x022 bit 14
};

class SdiReceiver {
public:
    explicit SdiReceiver(unsigned busy_reads) : busy_reads_(busy_reads) { reset(); }

    void reset(); // power-on register values, no command running
    void set_input(const ReceiverInput& input) { input_ = input; }
    void set_stuck(bool stuck) { stuck_ = stuck; }

    // A read of REG_SDI_I2C; each read while a command runs counts towards its end.
    uint64_t read_command_register();
    // A write of REG_SDI_I2C; false when the command was ignored (busy or stuck).
    bool write_command_register(uint64_t value);

    // The register as a read command returns it.
    uint16_t read_register(uint16_t address) const;

private:
    std::array<uint16_t, 4096> registers_{};
    ReceiverInput input_;
    unsigned busy_reads_;
    unsigned busy_left_ = 0;
    bool stuck_ = false;
    uint64_t command_ = 0; // bits 0-15, 32-43 and 62 of the last command
    uint16_t read_data_ = 0;
};

} // namespace velm::sim

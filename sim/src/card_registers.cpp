// The card's register semantics. Everything here runs under Card::mutex_.
#include "card.h"

#include "velm_regs.h"

namespace velm::sim {

namespace {

constexpr uint64_t kFpgaRevision = 0x1000000000020103; // image 1, firmware 2.1.3

// Status bits that latch and are cleared by writing 1; the others are levels.
constexpr uint64_t kEventBits = velm_field_mask(VELM_IRQ_SDI_LOCKED_CHANGE, VELM_IRQ_FRAME_DROP) |
                                velm_field_mask(VELM_IRQ_DMA1_ABORT, VELM_IRQ_PTRQ2_ABORT);
// Status bits that raise the line when their mask bit is set.
constexpr uint64_t kInterruptBits =
    kEventBits | velm_bit(VELM_IRQ_UART_RX) | velm_bit(VELM_IRQ_UART_TX);
// These bits show the state of the input, so writes to them are dropped and reads fill them in
// afresh.
constexpr uint64_t kDiscreteInputs = velm_field_mask(VELM_SDI_SMPTE_BYPASS, VELM_SDI_DATA_ERROR_1);

// Registers are 8 bytes apart, so offset 4088 is slot 511, the last of plain. The index relies on
// the bounds check made before any register access.
size_t slot_of(uint64_t offset) {
    return size_t(offset / 8);
}

} // namespace

// Gives the registers their power-on state. The interrupt mask becomes 0, so nothing raises the
// line until it is written again. The input signal and the transfer and board counters are not
// registers and survive.
void Card::reset_registers() {
    for (auto& c : channels_) {
        c.plain.fill(0);
        c.dma = DmaChannel(config_.dma_busy_reads);
        c.irq_events = 0;
        c.irq_held = 0;
        c.field_indicator = false;
        c.armed.fill(false);
    }
    ConverterRegisters csc = default_converter_registers();
    auto& plain = channels_[0].plain;
    plain[slot_of(REG_CSC_OFFSET)] = csc.offset;
    plain[slot_of(REG_CSC_Y_COEFF)] = csc.y_coeff;
    plain[slot_of(REG_CSC_R_COEFF)] = csc.r_coeff;
    plain[slot_of(REG_CSC_G_COEFF)] = csc.g_coeff;
    plain[slot_of(REG_CSC_B_COEFF)] = csc.b_coeff;
    plain[slot_of(REG_CSC_LIMIT)] = csc.limit;
    plain[slot_of(REG_RGB_GAIN)] = csc.gain;
    // The starting table maps each value to itself in all three colours: entry 0x80 holds
    // 0x808080.
    for (uint32_t i = 0; i < lut_.size(); ++i) {
        lut_[i] = i * 0x010101u;
    }
    // The generation only counts up, even across a reset, so a number seen earlier cannot come to
    // stand for different settings.
    ++converter_generation_;
    receiver_.reset();
    // The receiver has just been reset, so the stuck state and the present input have to be given
    // to it again, in this card's current values.
    receiver_.set_stuck(i2c_stuck_);
    update_receiver_input();
    uart_.reset();
    uart_done_at_.reset();
    line_latched_ = false;
    line_.set(false);
}

void Card::update_receiver_input() {
    receiver_.set_input(ReceiverInput{standard_, locked_, config_.audio != AudioContent::none,
                                      config_.receiver_register_set});
}

// Latched events are combined with levels worked out at the time of the call. Since the levels are
// not stored, writing 1 to them clears nothing. Both channels report the lock, but only channel 0
// reports the UART.
uint64_t Card::irq_status(unsigned channel) const {
    const Channel& c = channels_[channel];
    uint64_t status = c.irq_events;
    status |= locked_ ? velm_bit(VELM_IRQ_SDI_LOCKED_RT) : 0;
    status |= c.field_indicator ? velm_bit(VELM_IRQ_FIELD_INDICATOR) : 0;
    if (channel == 0 && uart_present_) {
        status |= uart_.rx_ready() ? velm_bit(VELM_IRQ_UART_RX) : 0;
        status |= uart_.tx_ready() ? velm_bit(VELM_IRQ_UART_TX) : 0;
    }
    return status;
}

// The line goes up when an enabled event or level appears and stays up until the end of a
// service pass (bit 31 of REG_IRQ_STATUS) or a mask write finds nothing left to report.
void Card::update_line(bool end_of_service) {
    // Example: an event raises the line and counts one assertion. Clearing it without the
    // end-of-service bit leaves the line up. If a second event arrives before that bit is written,
    // the line stays up and no assertion is added; otherwise it drops.
    bool pending = false;
    for (unsigned ch = 0; ch < channel_count_; ++ch) {
        pending |=
            (irq_status(ch) & channels_[ch].plain[slot_of(REG_IRQ_MASK)] & kInterruptBits) != 0;
    }
    bool powered = powered_ && !removed_;
    if (end_of_service) {
        line_latched_ = pending && powered;
    } else if (pending && powered && !line_latched_) {
        line_latched_ = true;
    }
    // Counts changes from low to high only, so the old level must be read before the new one is
    // set.
    if (line_latched_ && !line_.level()) {
        ++board_counters_.line_assertions;
    }
    // This only records the level. The callbacks hear of it from notify, once the caller has
    // released mutex_.
    line_.set(line_latched_);
}

// Latches the event without touching the line, which follows at the next update_line. A channel
// that has no window is ignored, as nothing could read or clear its events.
void Card::raise(unsigned channel, unsigned bit) {
    if (channel < channel_count_) {
        channels_[channel].irq_events |= velm_bit(bit);
    }
}

void Card::write_irq_status(unsigned channel, uint64_t value) {
    // Clearing comes before the line is worked out, so one write can acknowledge the last event
    // and end the service pass. In the other order that event would still count as pending and
    // hold the line up.
    channels_[channel].irq_events &= ~(value & kEventBits);
    update_line((value & velm_bit(VELM_IRQ_END_OF_SERVICE)) != 0);
}

void Card::write_lut(uint64_t value) {
    auto input = velm_field_get(value, VELM_LUT_INPUT_FIRST, VELM_LUT_INPUT_LAST);
    lut_[input] = uint32_t(value & velm_field_mask(VELM_LUT_BLUE_FIRST, VELM_LUT_RED_LAST));
    ++converter_generation_;
}

// A byte the UART does not accept changes neither the deadline nor the line.
void Card::write_uart_data(uint64_t value) {
    if (!uart_.start_transmit(uint8_t(value))) {
        return;
    }
    if (config_.stepped) {
        uart_.finish_transmit(); // a stepped card sends at once
    } else {
        // The byte time is card time, so it shrinks as the card runs faster: 1,000,000 ns at a
        // scale of 4 becomes 250,000 ns of real time. The constructor ensures that the scale is
        // above 0.
        auto byte_time = std::chrono::nanoseconds(uint64_t(uart_.byte_time_ns() / time_scale_));
        uart_done_at_ = std::chrono::steady_clock::now() + byte_time;
    }
    // If the transmitter is ready again and its interrupt is enabled, the line can go up within
    // this same write.
    update_line(false);
}

uint64_t Card::read_register(unsigned channel, uint64_t offset) {
    Channel& c = channels_[channel];
    bool uart = channel == 0 && uart_present_;
    switch (offset) {
    case REG_TEST_PATTERN:
        // A mismatch returns every bit inverted, so a stored 1 reads as 0xFFFFFFFFFFFFFFFE. The
        // stored value itself is untouched and reads correctly once the mismatch is switched off.
        return pattern_mismatch_ ? ~c.plain[0] : c.plain[0];
    case REG_FPGA_REVISION:
        return kFpgaRevision;
    case REG_CONTROL:
        return c.dma.control();
    case REG_SDI_DISCRETES: {
        bool audio = locked_ && config_.audio != AudioContent::none;
        uint64_t inputs =
            (locked_ ? velm_bit(VELM_SDI_SMPTE_BYPASS) | velm_bit(VELM_SDI_LOCKED) : 0) |
            (audio ? velm_bit(VELM_SDI_Y1_ANC) : 0);
        return (c.plain[slot_of(offset)] & ~kDiscreteInputs) | inputs;
    }
    case REG_SDI_I2C:
        // Only channel 0 reaches the receiver; on the other channel this is an ordinary storage
        // register.
        return channel == 0 ? receiver_.read_command_register() : c.plain[slot_of(offset)];
    case REG_RGB_LUT:
    case REG_PTRQ_CONTROL:
        return 0; // write-only; strobes read back 0
    case REG_PTRQ_ADDRESS:
        return c.dma.address_register();
    case REG_PTRQ_SIZE:
        return c.dma.size_register();
    case REG_PTRQ_STATUS:
        return c.dma.ptrq_status();
    case REG_DMA_COUNT1:
        return c.dma.count(0);
    case REG_DMA_COUNT2:
        return c.dma.count(1);
    case REG_STAT_BUFFER_STATUS:
        return 0;
    case REG_STAT_NUM_PIXELS:
        // The lock must be tested first, because standard_ can be null while there is no lock.
        // After a loss it still names the old standard, which must not be reported.
        return locked_ ? standard_->width : 0;
    case REG_STAT_NUM_LINES:
        return locked_ ? standard_->height : 0;
    case REG_STAT_NUM_DROP:
        return c.dma.drops();
    case REG_STAT_NUM_OVERRUN:
        return c.dma.overruns();
    case REG_STAT_DMA_PERF:
        return c.dma.read_perf();
    case REG_STAT_DMA_PERF_TIMED:
        return c.dma.perf_timed(locked_ ? standard_->measured_rate() : 0);
    case REG_STAT_DMA_TIMESTAMP:
        return c.dma.timestamps();
    case REG_IRQ_STATUS:
        return irq_status(channel);
    case REG_UART_DIVISOR:
        return uart ? uart_.divisor() : 0;
    case REG_UART_DATA:
        return uart ? uart_.read_data() : 0;
    default:
        return c.plain[slot_of(offset)];
    }
}

// Registers whose state lives in the DMA, receiver or UART objects are passed on and leave plain
// alone. The rest store the value, and those that affect colour conversion on channel 0 also
// advance the generation.
void Card::write_register(unsigned channel, uint64_t offset, uint64_t value) {
    Channel& c = channels_[channel];
    bool uart = channel == 0 && uart_present_;
    uint64_t& plain = c.plain[slot_of(offset)];
    switch (offset) {
    case REG_FPGA_REVISION:
    case REG_PTRQ_STATUS:
    case REG_DMA_COUNT1:
    case REG_DMA_COUNT2:
    case REG_STAT_BUFFER_STATUS:
    case REG_STAT_NUM_PIXELS:
    case REG_STAT_NUM_LINES:
    case REG_STAT_NUM_DROP:
    case REG_STAT_NUM_OVERRUN:
    case REG_STAT_DMA_PERF:
    case REG_STAT_DMA_PERF_TIMED:
    case REG_STAT_DMA_TIMESTAMP:
        break; // read-only
    case REG_CONTROL:
        c.dma.write_control(value);
        break;
    case REG_VIDEO_PARAMS:
        // The old and new values are compared before plain is overwritten. Only a flip of the
        // table's enable bit advances the generation; a write that changes just the format does
        // not.
        if (channel == 0 && ((plain ^ value) & velm_bit(VELM_ENABLE_LUT))) {
            ++converter_generation_;
        }
        plain = value;
        break;
    case REG_SDI_DISCRETES:
        plain = value & ~kDiscreteInputs;
        break;
    case REG_SDI_I2C:
        if (channel != 0) {
            plain = value;
        } else if (receiver_.write_command_register(value)) {
            ++board_counters_.i2c_commands;
        } else {
            ++board_counters_.i2c_ignored;
        }
        break;
    case REG_RGB_GAIN:
    case REG_CSC_OFFSET:
    case REG_CSC_Y_COEFF:
    case REG_CSC_R_COEFF:
    case REG_CSC_G_COEFF:
    case REG_CSC_B_COEFF:
    case REG_CSC_LIMIT:
        // Adds 1 for channel 0 and 0 for channel 1, whose converter registers video_params never
        // reads.
        converter_generation_ += channel == 0;
        plain = value;
        break;
    case REG_RGB_LUT:
        if (channel == 0) {
            write_lut(value);
        }
        break;
    case REG_PTRQ_CONTROL:
        c.dma.strobe(value);
        break;
    case REG_PTRQ_ADDRESS:
        c.dma.write_address(value);
        break;
    case REG_PTRQ_SIZE:
        c.dma.write_size(value);
        break;
    case REG_IRQ_MASK:
        plain = value;
        // A mask write is treated as an end of service: masking the only pending event drops the
        // line, and unmasking one already latched raises it at once.
        update_line(true);
        break;
    case REG_IRQ_STATUS:
        write_irq_status(channel, value);
        break;
    case REG_UART_DIVISOR:
        if (uart) {
            uart_.set_divisor(value);
        }
        break;
    case REG_UART_DATA:
        if (uart) {
            write_uart_data(value);
        }
        break;
    default:
        plain = value;
        break;
    }
}

// Gathers the picture settings while the caller holds mutex_, so that coefficients, table and
// generation belong together. They come from channel 0 alone, and the standard is null if none has
// been seen.
VideoParams Card::video_params() const {
    const auto& plain = channels_[0].plain;
    uint64_t params = plain[slot_of(REG_VIDEO_PARAMS)];
    VideoParams p;
    p.standard = standard_;
    p.format = unsigned(velm_field_get(params, VELM_VIDEO_MODE_FIRST, VELM_VIDEO_MODE_LAST));
    p.converter =
        ConverterRegisters{plain[slot_of(REG_CSC_OFFSET)],  plain[slot_of(REG_CSC_Y_COEFF)],
                           plain[slot_of(REG_CSC_R_COEFF)], plain[slot_of(REG_CSC_G_COEFF)],
                           plain[slot_of(REG_CSC_B_COEFF)], plain[slot_of(REG_CSC_LIMIT)],
                           plain[slot_of(REG_RGB_GAIN)]};
    p.lut_enabled = (params & velm_bit(VELM_ENABLE_LUT)) != 0;
    p.lut = lut_;
    p.converter_generation = converter_generation_;
    return p;
}

} // namespace velm::sim

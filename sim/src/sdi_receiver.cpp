/*
 * Models a register chip reached through one command register. A write starts a read or write
 * command and makes the register busy for busy_reads_ polls; each poll counts one down, and after
 * that a poll returns the command with the last data fetched. The state of the input is laid over
 * the stored registers only when a register is read.
 */
#include "sdi_receiver.h"

#include "velm_regs.h"

namespace velm::sim {

void SdiReceiver::reset() {
    // input_ and stuck_ are left alone, so a reset neither changes the signal nor frees a stuck
    // chip.
    registers_.fill(0);
    busy_left_ = 0;
    command_ = 0;
    read_data_ = 0;
}

uint64_t SdiReceiver::read_command_register() {
    // A stuck chip shows busy without counting down, so polling does not end it.
    if (stuck_) {
        return command_ | velm_bit(VELM_I2C_BUSY);
    }
    if (busy_left_ > 0) {
        --busy_left_;
        return command_ | velm_bit(VELM_I2C_BUSY);
    }
    // With busy_reads_ at 2, the third poll after a command gets here.
    return velm_field_set(command_, VELM_I2C_READ_DATA_FIRST, VELM_I2C_READ_DATA_LAST, read_data_);
}

bool SdiReceiver::write_command_register(uint64_t value) {
    if (stuck_ || busy_left_ > 0) {
        return false;
    }
    auto address = uint16_t(velm_field_get(value, VELM_I2C_ADDRESS_FIRST, VELM_I2C_ADDRESS_LAST));
    command_ = value & (velm_field_mask(VELM_I2C_WRITE_DATA_FIRST, VELM_I2C_WRITE_DATA_LAST) |
                        velm_field_mask(VELM_I2C_ADDRESS_FIRST, VELM_I2C_ADDRESS_LAST) |
                        velm_bit(VELM_I2C_OPERATION));
    if (value & velm_bit(VELM_I2C_OPERATION)) {
        // The value is latched now; input changes while the command is busy do not alter it.
        read_data_ = read_register(address);
    } else {
        registers_[address] = uint16_t(value);
    }
    busy_left_ = busy_reads_;
    return true;
}

uint16_t SdiReceiver::read_register(uint16_t address) const {
    // The mask keeps the index within the 4096 entries. value is a copy, so the live bits set
    // below do not reach registers_.
    uint16_t value = registers_[address & 0xFFF];
    const VideoStandard* standard = input_.standard;
    bool audio = input_.locked && input_.audio;
    switch (address) {
    case SDI_RX_REG_MODE:
        if (standard != nullptr) {
            value = uint16_t(
                velm_field_set(value, SDI_RX_MODE_FIRST, SDI_RX_MODE_LAST, standard->mode));
        }
        break;
    case SDI_RX_REG_FORMAT:
        value = uint16_t(velm_field_set(value, SDI_RX_FORMAT_INTERLACED, SDI_RX_FORMAT_INTERLACED,
                                        standard != nullptr && standard->interlaced));
        value = uint16_t(velm_field_set(value, SDI_RX_FORMAT_RATE_24, SDI_RX_FORMAT_RATE_24,
                                        standard != nullptr && standard->rate_24()));
        value = uint16_t(velm_field_set(value, SDI_RX_FORMAT_ALT_SET, SDI_RX_FORMAT_ALT_SET,
                                        input_.register_set));
        break;
    case SDI_RX_REG_AUDIO_STATUS:
        value &= ~SDI_RX_AUDIO_PRESENT_MASK;
        // Audio shows in one of two registers, chosen by register_set; the other reads its present
        // bits as clear.
        if (audio && input_.register_set == 0) {
            value |= SDI_RX_AUDIO_PRESENT_MASK;
        }
        break;
    case SDI_RX_REG_AUDIO_STATUS_ALT:
        value &= ~SDI_RX_AUDIO_PRESENT_MASK_ALT;
        if (audio && input_.register_set == 1) {
            value |= SDI_RX_AUDIO_PRESENT_MASK_ALT;
        }
        break;
    default:
        break;
    }
    return value;
}

} // namespace velm::sim

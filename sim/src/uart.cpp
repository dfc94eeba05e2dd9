/*
 * Models a serial port whose caller supplies the timing: start_transmit() holds one byte until
 * finish_transmit() hands it to the far end and frees the transmitter. Looped-back and peer bytes
 * enter the same receive FIFO, and both directions share one count of lost bytes.
 */
#include "uart.h"

#include "velm_regs.h"

#include <algorithm>

namespace velm::sim {

namespace {

// The UART clock: divisor 68 gives 115200 baud.
constexpr uint64_t kUartClockHz = 7833600;
constexpr uint64_t kDefaultDivisor = 68;
constexpr uint64_t kBitsPerByte = 10;

} // namespace

void Uart::reset() {
    // Bytes waiting for the peer and the sent and lost counts survive a reset.
    divisor_ = kDefaultDivisor;
    rx_.clear();
    sending_.reset();
}

void Uart::set_divisor(uint64_t value) {
    divisor_ = velm_field_get(value, VELM_UART_DIVISOR_FIRST, VELM_UART_DIVISOR_LAST);
}

uint64_t Uart::byte_time_ns() const {
    // A zero divisor counts as 1. Divisor 68 gives 680 * 1000000000 / 7833600, or 86805 ns.
    return kBitsPerByte * std::max<uint64_t>(divisor_, 1) * 1000000000u / kUartClockHz;
}

uint8_t Uart::read_data() {
    if (rx_.empty()) {
        return 0;
    }
    uint8_t byte = rx_.front();
    rx_.pop_front();
    return byte;
}

bool Uart::start_transmit(uint8_t byte) {
    if (sending_) {
        ++lost_;
        return false;
    }
    sending_ = byte;
    return true;
}

void Uart::finish_transmit() {
    if (!sending_) {
        return;
    }
    uint8_t byte = *sending_;
    sending_.reset();
    ++sent_;
    switch (far_end_) {
    case UartFarEnd::loopback:
        receive(byte);
        break;
    case UartFarEnd::peer:
        to_peer_.push_back(byte);
        break;
    case UartFarEnd::silent:
        break;
    }
}

void Uart::peer_send(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) {
        receive(b);
    }
}

std::vector<uint8_t> Uart::peer_take() {
    std::vector<uint8_t> bytes;
    bytes.swap(to_peer_);
    return bytes;
}

void Uart::receive(uint8_t byte) {
    if (rx_.size() >= kRxFifoSize) {
        // A full FIFO drops the new byte and keeps the old ones.
        ++lost_;
        return;
    }
    rx_.push_back(byte);
}

} // namespace velm::sim

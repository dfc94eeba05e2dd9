// The card's UART: a divisor, a receive FIFO and a one-byte transmitter whose far end is a
// loopback, nothing, or a peer that tests drive.
#pragma once

#include "velm/sim/description.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace velm::sim {

class Uart {
public:
    static constexpr size_t kRxFifoSize = 65536;

    explicit Uart(UartFarEnd far_end) : far_end_(far_end) { reset(); }

    void reset(); // power-on state: default divisor, empty FIFO, transmitter ready

    uint64_t divisor() const { return divisor_; }
    void set_divisor(uint64_t value);
    // Card time one byte (start, eight data bits, stop) takes at the current divisor.
    uint64_t byte_time_ns() const;

    uint8_t read_data(); // pops the receive FIFO (0 when empty)
    // Starts sending a byte; false (byte lost) while the transmitter is busy.
    bool start_transmit(uint8_t byte);
    // The byte in the transmitter has left: it reaches the far end, the transmitter is ready.
    void finish_transmit();

    bool rx_ready() const { return !rx_.empty(); }
    bool tx_ready() const { return !sending_.has_value(); }

    // The far end: bytes a scripted peer sends, bytes the card sent it.
    void peer_send(std::span<const uint8_t> bytes);
    std::vector<uint8_t> peer_take();

    uint64_t sent() const { return sent_; }
    uint64_t lost() const { return lost_; }

private:
    void receive(uint8_t byte);

    UartFarEnd far_end_;
    uint64_t divisor_ = 0;
    std::deque<uint8_t> rx_;
    std::optional<uint8_t> sending_;
    std::vector<uint8_t> to_peer_;
    uint64_t sent_ = 0;
    uint64_t lost_ = 0;
};

} // namespace velm::sim

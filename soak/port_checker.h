// The soak's grab callback for one port: checks every frame as it arrives (a valid video frame
// carries its frame number in its pixels, in both fields, and still carries it when the callback
// returns; frame numbers increase except once after each card reset), counts what arrived, and
// can hold the callback until the controller lets it go (a stalling client).
#pragma once

#include "ORVSDI.h"

#include "velm/sim/stamp.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PortChecker {
public:
    struct Summary {
        uint64_t valid = 0;        // status 0
        uint64_t aborted = 0;      // status 16
        uint64_t disconnected = 0; // status 32
        uint64_t stalls = 0;
        uint64_t restarts_seen = 0; // frame numbers that started again after a card reset
        uint32_t last_number = 0;   // of the last valid frame
    };

    explicit PortChecker(unsigned port) : port_(port) {}

    static void Callback(void* user, const ORVSDI_FrameInfo* info);

    // Video frames are checked against this layout; set it before the grab starts.
    void expect_layout(const velm::sim::RawLayout& layout, size_t frame_bytes);
    // The card is about to lose its frame counter: numbers may start again once more.
    void card_reset();

    // The next callback holds until release(); stalled() waits until it holds.
    void stall_next();
    bool stalled(std::chrono::milliseconds timeout);
    void release();

    bool wait_valid(uint64_t count, std::chrono::milliseconds timeout);
    bool wait_disconnected(uint64_t count, std::chrono::milliseconds timeout);

    Summary summary() const;
    std::vector<std::string> violations() const;

private:
    using Stamps = std::array<std::optional<uint32_t>, 2>;
    struct Held {
        velm::sim::RawLayout layout;
        Stamps stamps;
    };

    void check(const ORVSDI_FrameInfo& info);
    std::optional<Held> check_valid(const ORVSDI_FrameInfo& info);
    void check_number(uint32_t number);
    Stamps check_stamps(const ORVSDI_FrameInfo& info, const velm::sim::RawLayout& layout);
    void check_unchanged(const ORVSDI_FrameInfo& info, const Held& held);
    static unsigned fields(const velm::sim::RawLayout& layout);
    static std::optional<uint32_t> stamp_of(const ORVSDI_FrameInfo& info,
                                            velm::sim::RawLayout layout, unsigned field);
    void hold_if_asked();
    void count(uint64_t& counter);
    void violation(std::string text);
    void record(std::string text);

    const unsigned port_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::optional<velm::sim::RawLayout> layout_;
    size_t frame_bytes_ = 0;
    unsigned restarts_allowed_ = 0;
    bool have_number_ = false;
    bool stall_asked_ = false;
    bool holding_ = false;
    Summary summary_;
    std::vector<std::string> violations_;
};

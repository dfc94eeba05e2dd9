/*
 * Judges each frame callback of one port and records what breaks the rules: wrong status, missing
 * or short buffers, numbers that go backwards, and stamps that disagree with the frame number or
 * change while the client holds the frame. The driver enters through Callback, while the test
 * thread sets the expected layout, announces card resets, asks for stalls and waits for counts.
 * Both sides share their state under lock_ and wake each other through changed_. A stall goes in
 * the order stall_next, stalled, release.
 */
#include "port_checker.h"

#include <sstream>

namespace {

constexpr size_t kMaxViolations = 50;
constexpr auto kLongestStall = std::chrono::seconds(60);
constexpr DWORD kAudioBlockSamples = 2000;

} // namespace

void PortChecker::Callback(void* user, const ORVSDI_FrameInfo* info) {
    // user must be the PortChecker itself, and it has to outlive the callback's registration.
    static_cast<PortChecker*>(user)->check(*info);
}

void PortChecker::expect_layout(const velm::sim::RawLayout& layout, size_t frame_bytes) {
    // Until a layout has been given, video frames are counted and their numbers checked, but their
    // stamps are not read.
    std::lock_guard guard(lock_);
    layout_ = layout;
    frame_bytes_ = frame_bytes;
}

void PortChecker::card_reset() {
    std::lock_guard guard(lock_);
    // Each reset permits one step back in the frame numbers. If the numbers happen to go on
    // rising, the permit stays for later.
    ++restarts_allowed_;
}

void PortChecker::check(const ORVSDI_FrameInfo& info) {
    std::optional<Held> held;
    switch (info.dwStatus) {
    case DMA_STATUS_OK:
        held = check_valid(info);
        break;
    case DMA_STATUS_ABORTED:
        count(summary_.aborted);
        if (info.lpRawBuffer)
            violation("an aborted frame came with a buffer");
        break;
    case DMA_STATUS_DICONNECTED:
        count(summary_.disconnected);
        break;
    default:
        violation("unexpected frame status " + std::to_string(info.dwStatus));
    }
    // Runs for any status, so a requested stall may land on an aborted or disconnected frame. The
    // overwrite check follows just for a video frame whose stamps were read.
    hold_if_asked();
    if (held)
        check_unchanged(info, *held);
    changed_.notify_all();
}

// A video frame with a buffer: how to read its stamps, and what they read at entry.
std::optional<PortChecker::Held> PortChecker::check_valid(const ORVSDI_FrameInfo& info) {
    const uint32_t number = info.dwFrameNumber & 0xFFFF;
    std::optional<velm::sim::RawLayout> layout;
    size_t frame_bytes = 0;
    {
        // The layout is copied out so that the buffer is read without the lock. The checks below
        // report through violation, which takes lock_ itself.
        std::lock_guard guard(lock_);
        ++summary_.valid;
        check_number(number);
        layout = layout_;
        frame_bytes = frame_bytes_;
    }
    if (!info.lpRawBuffer) {
        violation("a valid frame came without a buffer");
        return std::nullopt;
    }
    // Port 1 delivers audio blocks, which carry no stamps; their sample count is checked instead.
    if (port_ == 1) {
        if (info.dwCount != kAudioBlockSamples)
            violation("audio block of " + std::to_string(info.dwCount) + " samples");
        return std::nullopt;
    }
    if (!layout)
        return std::nullopt;
    if (info.dwRawSize < frame_bytes) {
        violation("frame " + std::to_string(number) + " of " + std::to_string(info.dwRawSize) +
                  " bytes, expected " + std::to_string(frame_bytes));
        return std::nullopt;
    }
    return Held{*layout, check_stamps(info, *layout)};
}

// Under lock_. Numbers start again only after the card lost its counter (power or re-arrival).
void PortChecker::check_number(uint32_t number) {
    // Equal counts as backwards too, so frame 7 after frame 7 is reported unless a reset was
    // announced.
    if (have_number_ && number <= summary_.last_number) {
        if (restarts_allowed_ > 0) {
            --restarts_allowed_;
            ++summary_.restarts_seen;
        } else {
            record("frame " + std::to_string(number) + " after frame " +
                   std::to_string(summary_.last_number));
        }
    }
    have_number_ = true;
    // Updated even after a violation, so a single jump back is reported once and not again for
    // each frame that follows.
    summary_.last_number = number;
}

PortChecker::Stamps PortChecker::check_stamps(const ORVSDI_FrameInfo& info,
                                              const velm::sim::RawLayout& layout) {
    const uint32_t number = info.dwFrameNumber & 0xFFFF;
    Stamps stamps;
    for (unsigned field = 1; field <= fields(layout); ++field) {
        // A missing stamp is an empty optional, which never equals a number, so it is reported as
        // well.
        const auto stamp = stamps[field - 1] = stamp_of(info, layout, field);
        if (stamp == number)
            continue;
        std::ostringstream text;
        text << "frame " << number << ": field " << field << " carries ";
        if (stamp)
            text << "frame " << *stamp;
        else
            text << "no frame number";
        violation(text.str());
    }
    return stamps;
}

// The frame the client holds is read again before the callback returns; the driver must not
// have written into it meanwhile.
void PortChecker::check_unchanged(const ORVSDI_FrameInfo& info, const Held& held) {
    for (unsigned field = 1; field <= fields(held.layout); ++field) {
        // Compared with the stamps read at entry, not with the frame number, so a frame that
        // arrived with a wrong stamp is not reported a second time as overwritten.
        if (stamp_of(info, held.layout, field) != held.stamps[field - 1])
            violation("frame " + std::to_string(info.dwFrameNumber & 0xFFFF) +
                      " was overwritten while held (field " + std::to_string(field) + ")");
    }
}

unsigned PortChecker::fields(const velm::sim::RawLayout& layout) {
    return layout.interlaced ? 2 : 1;
}

// The stamp of field 1 (a progressive frame's only one) or of field 2 of an interlaced frame,
// whose lines lie in the second half of the buffer.
std::optional<uint32_t> PortChecker::stamp_of(const ORVSDI_FrameInfo& info,
                                              velm::sim::RawLayout layout, unsigned field) {
    const auto* raw = static_cast<const uint8_t*>(info.lpRawBuffer);
    size_t offset = 0;
    if (field == 2) {
        // Field 1 gets the odd line if there is one: 576 lines put field 2 after 288 lines, 487
        // lines after 244.
        offset = velm::sim::raw_line_bytes(layout.pixel_format, layout.width) *
                 ((layout.height + 1) / 2);
        layout.field = 2;
    }
    // Without this check the size left after the offset would wrap around to a huge unsigned
    // value.
    if (offset >= info.dwRawSize)
        return std::nullopt;
    return velm::sim::read_frame_stamp(raw + offset, info.dwRawSize - offset, layout);
}

void PortChecker::hold_if_asked() {
    std::unique_lock guard(lock_);
    if (!stall_asked_)
        return;
    // Cleared on taking it, so one request holds one callback.
    stall_asked_ = false;
    holding_ = true;
    ++summary_.stalls;
    changed_.notify_all();
    // The wait gives up lock_, so the test thread can still read counts and call release. After 60
    // seconds the callback lets itself go, so a forgotten release shows as a violation and not as
    // a hang.
    if (!changed_.wait_for(guard, kLongestStall, [&] { return !holding_; })) {
        holding_ = false;
        record("a stalled callback was never released");
    }
}

void PortChecker::stall_next() {
    std::lock_guard guard(lock_);
    stall_asked_ = true;
}

bool PortChecker::stalled(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    // True once a callback is actually being held, which needs an earlier stall_next and a
    // callback arriving within the timeout.
    return changed_.wait_for(guard, timeout, [&] { return holding_; });
}

void PortChecker::release() {
    {
        std::lock_guard guard(lock_);
        // Also cancels a request that no callback has taken yet, so it cannot hold a later frame
        // by surprise.
        stall_asked_ = false;
        holding_ = false;
    }
    changed_.notify_all();
}

bool PortChecker::wait_valid(uint64_t count, std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    // count is compared with the running total, not with new frames. To wait for 10 more, pass the
    // present valid count plus 10.
    return changed_.wait_for(guard, timeout, [&] { return summary_.valid >= count; });
}

bool PortChecker::wait_disconnected(uint64_t count, std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [&] { return summary_.disconnected >= count; });
}

PortChecker::Summary PortChecker::summary() const {
    std::lock_guard guard(lock_);
    return summary_;
}

std::vector<std::string> PortChecker::violations() const {
    std::lock_guard guard(lock_);
    return violations_;
}

// The reference points into summary_; the caller passes it without the lock, and the value is
// touched here under it.
void PortChecker::count(uint64_t& counter) {
    std::lock_guard guard(lock_);
    ++counter;
}

void PortChecker::violation(std::string text) {
    // Takes lock_ itself, so code that already holds it calls record directly.
    std::lock_guard guard(lock_);
    record(std::move(text));
}

// Under lock_.
void PortChecker::record(std::string text) {
    // Beyond 50 entries further violations are dropped, so the size of the list is a lower bound
    // once it is full.
    if (violations_.size() < kMaxViolations)
        violations_.push_back("port " + std::to_string(port_) + ": " + std::move(text));
}

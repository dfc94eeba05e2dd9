// One DMA transfer: the engine takes a loaded pointer queue, fetches its page list through the
// DMA port, writes the frame or audio block page by page and latches the completion.
#include "card.h"

#include "velm_regs.h"

#include <algorithm>
#include <cstring>

namespace velm::sim {

namespace {

constexpr size_t kPage = VELM_DMA_PAGE_SIZE;
constexpr size_t kPagesPerLock = 256; // the register lock is let go between these groups
constexpr size_t kNoAbort = ~size_t(0);

unsigned bit_for_queue(unsigned q, unsigned bit1, unsigned bit2) {
    return q == 0 ? bit1 : bit2;
}

bool take(std::array<bool, 4>& armed, OneShotFault fault) {
    bool was = armed[size_t(fault)];
    armed[size_t(fault)] = false;
    return was;
}

// Reads count u64 list entries from bus address list, never across a page in one access.
bool read_list(DmaPort& port, uint64_t list, std::vector<uint64_t>& entries) {
    if (list % 8 != 0) {
        return false;
    }
    for (size_t i = 0; i < entries.size();) {
        uint64_t at = list + 8 * i;
        size_t n = std::min((kPage - at % kPage) / 8, entries.size() - i);
        if (!port.read(at, entries.data() + i, n * 8)) {
            return false;
        }
        i += n;
    }
    return true;
}

} // namespace

struct Card::Transfer {
    unsigned channel = 0;
    unsigned queue = 0;
    uint64_t load_sequence = 0;
    uint64_t capture_generation = 0;
    DmaPort* port = nullptr;
    uint16_t frame_number = 0;
    size_t bytes = 0;
    uint64_t count = 0; // latched into REG_DMA_COUNT1/2
    std::vector<uint64_t> pages;
    size_t abort_at = kNoAbort;
    bool overrun = false;
    bool paired = false;
    bool second_field = false;
    uint32_t pages_written = 0;
};

bool Card::transfer_still_valid(const Transfer& t) const {
    const Channel& c = channels_[t.channel];
    return powered_ && !removed_ && port_ == t.port &&
           c.dma.capture_generation() == t.capture_generation &&
           c.dma.queue(t.queue).load_sequence == t.load_sequence;
}

// Under mutex_: starts a transfer of bytes on channel, or drops it (no queue loaded) or fails
// it (pointer list not readable). True when a transfer began.
bool Card::begin_transfer(unsigned channel, size_t bytes, Transfer& t) {
    Channel& c = channels_[channel];
    if (!powered_ || removed_ || port_ == nullptr || !c.dma.capture_on()) {
        return false;
    }
    int q = c.dma.pick_queue();
    if (q < 0) {
        c.dma.drop();
        ++c.counters.dropped;
        raise(channel, VELM_IRQ_FRAME_DROP);
        return false;
    }
    const PointerQueue& queue = c.dma.queue(unsigned(q));
    t.pages.resize(std::min<size_t>((bytes + kPage - 1) / kPage, queue.size));
    bool list_ok =
        !take(c.armed, OneShotFault::ptrq_abort) && read_list(*port_, queue.address, t.pages);
    if (!list_ok) {
        c.dma.unload(unsigned(q));
        ++c.counters.ptrq_aborts;
        raise(channel, bit_for_queue(unsigned(q), VELM_IRQ_PTRQ1_ABORT, VELM_IRQ_PTRQ2_ABORT));
        return false;
    }
    t.channel = channel;
    t.queue = unsigned(q);
    t.load_sequence = queue.load_sequence;
    t.capture_generation = c.dma.capture_generation();
    t.port = port_;
    t.frame_number = c.dma.next_frame_number();
    t.bytes = std::min(bytes, t.pages.size() * kPage);
    t.count = t.bytes;
    t.abort_at = take(c.armed, OneShotFault::dma_abort) ? t.pages.size() / 2 : kNoAbort;
    t.overrun = take(c.armed, OneShotFault::fifo_overrun);
    t.paired = take(c.armed, OneShotFault::paired_completions);
    c.dma.begin(t.queue);
    return true;
}

// Pages from first that follow each other on the bus, up to limit.
size_t contiguous_pages(const std::vector<uint64_t>& pages, size_t first, size_t limit) {
    size_t n = 1;
    while (first + n < limit && pages[first + n] == pages[first] + n * kPage) {
        ++n;
    }
    return n;
}

// Writes the pages without holding mutex_ across the whole frame, so that register access
// goes on meanwhile; once capture is switched off no further page is written. Pages that follow
// each other on the bus go as one run.
bool Card::write_pages(Transfer& t, const std::vector<uint8_t>& data) {
    size_t n = t.pages.size();
    size_t end = std::min(n, t.abort_at);
    size_t bytes = std::min(t.bytes, data.size());
    for (size_t i = 0; i < end;) {
        std::lock_guard lock(mutex_);
        if (!transfer_still_valid(t)) {
            return false;
        }
        for (size_t group_end = std::min(end, i + kPagesPerLock); i < group_end;) {
            size_t run = contiguous_pages(t.pages, i, group_end);
            size_t offset = std::min(i * kPage, bytes);
            size_t length = std::min((i + run) * kPage, bytes) - offset;
            size_t written =
                length == 0 ? 0
                            : t.port->write_pages(t.pages[i], data.data() + offset, length, kPage);
            size_t whole = written < length ? written / kPage : run;
            t.pages_written += uint32_t(whole);
            channels_[t.channel].counters.pages_written += whole;
            i += whole;
            if (written < length) {
                ++channels_[t.channel].counters.refused_dma;
                t.abort_at = i; // the bus refused the page: the engine aborts
                return true;
            }
        }
    }
    return true;
}

void Card::finish_transfer(Transfer& t, bool written) {
    {
        std::lock_guard lock(mutex_);
        Channel& c = channels_[t.channel];
        if (!written || !transfer_still_valid(t)) {
            if (c.dma.queue(t.queue).load_sequence == t.load_sequence) {
                c.dma.end_without_completion(t.queue);
            }
            ++c.counters.abandoned;
            return;
        }
        auto time = uint32_t(timeline_.now() / 1000); // microseconds of card time
        unsigned q = t.queue;
        if (t.abort_at != kNoAbort) {
            c.dma.abort(q, time, t.pages_written);
            ++c.counters.aborted;
            raise(t.channel, bit_for_queue(q, VELM_IRQ_DMA1_ABORT, VELM_IRQ_DMA2_ABORT));
        } else {
            c.dma.complete(q, t.frame_number, t.count, time, t.pages_written);
            ++c.counters.completed;
            c.field_indicator = t.second_field;
            uint64_t done = velm_bit(bit_for_queue(q, VELM_IRQ_DMA1_DONE, VELM_IRQ_DMA2_DONE));
            if (t.paired) {
                c.irq_held |= done; // raised with the next completion
            } else {
                c.irq_events |= done | c.irq_held;
                c.irq_held = 0;
            }
        }
        if (t.overrun) {
            c.dma.overrun();
            ++c.counters.overruns;
            raise(t.channel, bit_for_queue(q, VELM_IRQ_FIFO1_OVERRUN, VELM_IRQ_FIFO2_OVERRUN));
        }
        update_line(false);
    }
    notify();
}

void Card::run_video_transfer(VideoPart part) {
    Transfer t;
    VideoParams params;
    {
        std::unique_lock lock(mutex_);
        if (!locked_ || channel_count_ == 0) {
            return;
        }
        params = video_params();
        bool fields = standard_->interlaced &&
                      (channels_[0].plain[REG_VIDEO_PARAMS / 8] & velm_bit(VELM_DMA_FORMAT));
        if (!fields) {
            if (part == VideoPart::field1) {
                return; // a frame goes out when its second field has arrived
            }
            part = VideoPart::frame;
        }
        bool started = begin_transfer(0, video_transfer_bytes(*standard_, params.format, part), t);
        if (!started) {
            update_line(false);
            lock.unlock();
            notify();
            return;
        }
        t.second_field = part == VideoPart::field2;
    }
    const auto& data = renderer_.render(params, part, t.frame_number);
    finish_transfer(t, write_pages(t, data));
}

void Card::run_audio_transfer(uint64_t block) {
    Transfer t;
    unsigned bytes_per_sample = 3;
    {
        std::unique_lock lock(mutex_);
        if (!locked_ || channel_count_ < 2) {
            return;
        }
        uint64_t discretes = channels_[1].plain[REG_SDI_DISCRETES / 8];
        bytes_per_sample = (discretes & velm_bit(VELM_SDI_AUDIO_MODE)) ? 2 : 3;
        if (!begin_transfer(1, AudioSource::block_bytes(bytes_per_sample), t)) {
            update_line(false);
            lock.unlock();
            notify();
            return;
        }
        t.count = kAudioBlockSamples;
    }
    const auto& data = audio_.render(block, bytes_per_sample);
    finish_transfer(t, write_pages(t, data));
}

} // namespace velm::sim

/*
 * Keeps the state of one DMA channel: two pointer queues, the capture switch and the counters read
 * back through registers. Strobes load a queue, pick_queue() and begin() hand it to a transfer,
 * and complete(), abort() or end_without_completion() closes that transfer. Load sequences and the
 * capture generation let a transfer that runs unlocked notice that its queue or capture has
 * changed. No locking is done here; Card's transfer code calls in under its mutex_.
 */
#include "dma_channel.h"

#include "velm_regs.h"

namespace velm::sim {

namespace {

enum QueueState : uint64_t { kEmpty = 0, kLoaded = 1, kTransferring = 2 };

uint64_t queue_state(const PointerQueue& q) {
    // Transferring is tested first because begin() leaves loaded set.
    return q.transferring ? kTransferring : q.loaded ? kLoaded : kEmpty;
}

} // namespace

void DmaChannel::write_control(uint64_t value) {
    bool was_on = capture_on();
    control_ = value;
    if (was_on == capture_on()) {
        return;
    }
    // Counts switching on as well as off, so a transfer begun before an off-and-on pair is still
    // seen as stale by Card::transfer_still_valid().
    ++capture_generation_;
    if (capture_on()) {
        expected_ = 0; // every capture begins with the first queue
    } else {
        busy_left_ = busy_reads_;
    }
}

void DmaChannel::strobe(uint64_t value) {
    for (unsigned q = 0; q < 2; ++q) {
        PointerQueue& queue = queues_[q];
        // Reset is handled before load, so a value with both bits leaves the queue freshly loaded.
        if (value & velm_bit(q == 0 ? VELM_PTRQ1_RESET : VELM_PTRQ2_RESET)) {
            unload(q);
        }
        if (value & velm_bit(q == 0 ? VELM_PTRQ1_LOAD : VELM_PTRQ2_LOAD)) {
            // Both queues load from the same address and size registers; copying them here frees
            // the registers for the other queue.
            queue.address = address_;
            queue.size = uint32_t(velm_field_get(size_, VELM_PTRQ_SIZE_FIRST, VELM_PTRQ_SIZE_LAST));
            queue.loaded = true;
            queue.transferring = false;
            // Reloading during a transfer must give a new number: if the transfer holds 5 and the
            // queue now says 6, it can't complete the new list.
            queue.load_sequence = ++load_counter_;
        }
    }
}

// Prefers the queue whose turn it is, falls back to the other, and returns -1 if neither is loaded
// and idle. The turn itself moves only in complete() and abort().
int DmaChannel::pick_queue() const {
    if (queues_[expected_].loaded && !queues_[expected_].transferring) {
        return int(expected_);
    }
    unsigned other = 1 - expected_;
    return queues_[other].loaded && !queues_[other].transferring ? int(other) : -1;
}

uint64_t DmaChannel::ptrq_status() const {
    return velm_field_set(queue_state(queues_[0]), VELM_Q2_STATE_FIRST, VELM_Q2_STATE_LAST,
                          queue_state(queues_[1]));
}

uint64_t DmaChannel::read_perf() {
    bool transferring = queues_[0].transferring || queues_[1].transferring;
    bool busy = busy_left_ > 0 || (capture_on() && transferring);
    // Reading has a side effect: with busy_reads_ at 3, the first three reads after capture goes
    // off report busy and the fourth doesn't.
    if (busy_left_ > 0) {
        --busy_left_;
    }
    uint64_t state = transferring ? 2 : capture_on() ? 1 : 0;
    uint64_t v = velm_field_set(0, VELM_DMA_STATE_FIRST, VELM_DMA_STATE_LAST, state);
    v = velm_field_set(v, VELM_DMA_BUSY, VELM_DMA_BUSY, busy);
    v = velm_field_set(v, VELM_DMA_PAGE_COUNT_FIRST, VELM_DMA_PAGE_COUNT_LAST, page_count_);
    v = velm_field_set(v, VELM_DMA_FRAME_COUNT_FIRST, VELM_DMA_FRAME_COUNT_LAST, frame_count_);
    return velm_field_set(v, VELM_DMA_ABORT_COUNT_FIRST, VELM_DMA_ABORT_COUNT_LAST, abort_count_);
}

uint64_t DmaChannel::perf_timed(uint16_t rate) const {
    uint64_t v = velm_field_set(0, VELM_CAMERA_FRAME_RATE_FIRST, VELM_CAMERA_FRAME_RATE_LAST, rate);
    v = velm_field_set(v, VELM_DMA_PAGE_COUNT_FIRST, VELM_DMA_PAGE_COUNT_LAST, timed_pages_);
    v = velm_field_set(v, VELM_DMA_FRAME_COUNT_FIRST, VELM_DMA_FRAME_COUNT_LAST, timed_frames_);
    return velm_field_set(v, VELM_DMA_ABORT_COUNT_FIRST, VELM_DMA_ABORT_COUNT_LAST, timed_aborts_);
}

void DmaChannel::begin(unsigned q) {
    queues_[q].transferring = true;
}

void DmaChannel::unload(unsigned q) {
    queues_[q] = PointerQueue{};
    // The reset wipes the sequence too, so a fresh one is given to keep old transfers from
    // matching the emptied queue.
    queues_[q].load_sequence = ++load_counter_;
}

void DmaChannel::complete(unsigned q, uint16_t frame_number, uint64_t count, uint32_t time,
                          uint32_t pages) {
    unload(q);
    expected_ = 1 - q;
    count_[q] = count;
    time_[q] = time;
    frame_count_ = frame_number;
    page_count_ = uint16_t(pages);
    // The sum wraps at 16 bits: 65530 plus 10 pages leaves 4.
    second_pages_ = uint16_t(second_pages_ + pages);
    ++second_frames_;
}

// Passes the turn on like complete(), but leaves the count, frame number and last page count as
// they were.
void DmaChannel::abort(unsigned q, uint32_t time, uint32_t pages) {
    unload(q);
    expected_ = 1 - q;
    time_[q] = time;
    ++abort_count_;
    ++second_aborts_;
    second_pages_ = uint16_t(second_pages_ + pages);
}

// The list stays loaded under the same sequence and the turn doesn't move, so pick_queue() can
// offer it again.
void DmaChannel::end_without_completion(unsigned q) {
    queues_[q].transferring = false;
}

// Copies the running totals before clearing them, so perf_timed() shows one finished interval
// while the next counts from zero.
void DmaChannel::latch_second() {
    timed_pages_ = second_pages_;
    timed_frames_ = second_frames_;
    timed_aborts_ = second_aborts_;
    second_pages_ = second_frames_ = second_aborts_ = 0;
}

} // namespace velm::sim

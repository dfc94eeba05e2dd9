// One channel's DMA engine as its registers show it: capture enable, the two page-pointer
// queues, the latched count and time stamp of each queue, and the statistics counters.
#pragma once

#include <array>
#include <cstdint>

namespace velm::sim {

struct PointerQueue {
    uint64_t address = 0; // bus address of the pointer list
    uint32_t size = 0;    // entries in it
    bool loaded = false;
    bool transferring = false;
    uint64_t load_sequence = 0; // changes at every load and reset
};

class DmaChannel {
public:
    explicit DmaChannel(unsigned busy_reads) : busy_reads_(busy_reads) {}

    // REG_CONTROL: capture is on while bits 0-1 are not both clear.
    uint64_t control() const { return control_; }
    void write_control(uint64_t value);
    bool capture_on() const { return (control_ & 3) != 0; }
    // Changes at every switch of capture on or off: a transfer begun before is void.
    uint64_t capture_generation() const { return capture_generation_; }

    void write_address(uint64_t value) { address_ = value; }
    void write_size(uint64_t value) { size_ = value; }
    uint64_t address_register() const { return address_; }
    uint64_t size_register() const { return size_; }
    void strobe(uint64_t value); // REG_PTRQ_CONTROL

    PointerQueue& queue(unsigned q) { return queues_[q]; }
    const PointerQueue& queue(unsigned q) const { return queues_[q]; }
    // The queue the next transfer goes to: the expected one when loaded, else the other one
    // when loaded, else -1.
    int pick_queue() const;

    uint64_t ptrq_status() const;             // REG_PTRQ_STATUS
    uint64_t read_perf();                     // REG_STAT_DMA_PERF; counts busy reads
    uint64_t perf_timed(uint16_t rate) const; // REG_STAT_DMA_PERF_TIMED
    uint64_t timestamps() const { return uint64_t(time_[0]) | uint64_t(time_[1]) << 32; }
    uint64_t count(unsigned q) const { return count_[q]; }
    uint16_t drops() const { return drops_; }
    uint16_t overruns() const { return overruns_; }

    uint16_t next_frame_number() const { return uint16_t(frame_count_ + 1); }
    void begin(unsigned q);
    void complete(unsigned q, uint16_t frame_number, uint64_t count, uint32_t time, uint32_t pages);
    void abort(unsigned q, uint32_t time, uint32_t pages);
    void end_without_completion(unsigned q); // abandoned: the queue stays loaded
    void unload(unsigned q);
    void drop() { ++drops_; }
    void overrun() { ++overruns_; }
    void latch_second(); // closes one second of the timed counters

private:
    unsigned busy_reads_;
    unsigned busy_left_ = 0;
    uint64_t control_ = 0;
    uint64_t capture_generation_ = 0;
    uint64_t address_ = 0;
    uint64_t size_ = 0;
    std::array<PointerQueue, 2> queues_{};
    unsigned expected_ = 0;
    uint64_t load_counter_ = 0;
    std::array<uint64_t, 2> count_{};
    std::array<uint32_t, 2> time_{};
    uint16_t frame_count_ = 0;
    uint16_t page_count_ = 0;
    uint16_t abort_count_ = 0;
    uint16_t drops_ = 0;
    uint16_t overruns_ = 0;
    // Counts of the running second and of the last whole one.
    uint16_t second_pages_ = 0, second_frames_ = 0, second_aborts_ = 0;
    uint16_t timed_pages_ = 0, timed_frames_ = 0, timed_aborts_ = 0;
};

} // namespace velm::sim

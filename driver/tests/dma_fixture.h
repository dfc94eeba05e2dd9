// The fixture of the DMA tests: a client on an overlapped handle whose key owns both channels'
// DMA flags, page-aligned frame rings registered with requests that stay pending, locks that
// may wait, and stepping of the stepped card one frame (or audio block) at a time with the
// driver idle in between.
#pragma once

#include "driver_fixture.h"

#include <memory>

namespace velm::driver_test {

// Page-aligned memory, zeroed.
class PageMemory {
public:
    explicit PageMemory(size_t bytes);
    ~PageMemory();
    PageMemory(const PageMemory&) = delete;
    PageMemory& operator=(const PageMemory&) = delete;
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_;
    size_t size_;
};

// A request sent on an overlapped handle that may stay pending. Its buffers live as long as the
// object, which waits for the request to end (cancelling it) before it goes.
class Pending {
public:
    Pending(HANDLE h, ULONG code, const Request& in, void* out, DWORD out_size);
    ~Pending();
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    // Still pending after waiting up to `ms`.
    bool pending(DWORD ms = 0) const;
    // Waits (generously) for the end and answers its status.
    NTSTATUS status() const;
    ULONG_PTR bytes() const;
    void cancel();
    // The ended request as a reply (buffered output only).
    Reply reply() const;

private:
    HANDLE handle_;
    Request in_;
    std::vector<uint8_t> answer_;
    OVERLAPPED ov_{};
};

// A DMA_BUFFER_DATA record unpacked, so that its fields can be compared in place.
struct Record {
    ULONG fnum, ts, dma_status;
    ULONG64 user_addr;
    UCHAR field;
    ULONG state, n_mdl, n_mdl_buff, buff_index;
    ULONG64 count;
};
Record unpacked(const DMA_BUFFER_DATA& d);

class DmaTest : public DriverTest {
protected:
    void TearDown() override;

    // Boots (stepped) and opens the client.
    void start_machine(const std::string& description);
    // Opens the client on the booted machine.
    void open_client();

    Reply prepare(UCHAR chnl, UCHAR format, UCHAR dma_format = 0);
    // Boots, prepares channel 0, registers a ring of `frames` and starts.
    void grab(const std::string& description, unsigned frames, UCHAR format = 1, ULONG skip = 0);
    // Registers `frames` frames of the prepared size in buffers of `per_buffer` frames, then the
    // buffer-data array; both stay pending.
    void register_ring(UCHAR chnl, unsigned frames, unsigned per_buffer = 1);
    // Registers one image buffer of `bytes`; the request and its memory are kept.
    Pending& add_image_buffer(UCHAR chnl, size_t bytes);
    Pending& add_buffer_data(UCHAR chnl, size_t records);
    Reply start(UCHAR chnl, ULONG skip = 0);
    Reply stop(UCHAR chnl);
    Reply lock(UCHAR chnl);
    std::unique_ptr<Pending> lock_async(UCHAR chnl);
    Reply free_buffer(UCHAR chnl, ULONG index);
    Reply set_snap_timeout(ULONG ms);
    std::unique_ptr<Pending> snap(PageMemory& memory);

    // Card time, one frame (or audio block) at a time, waiting for the driver after each.
    void step(unsigned frames);
    void step_audio(unsigned blocks);

    // The record of frame n in the client's array, and the frame's memory.
    Record record(UCHAR chnl, ULONG n) const;
    void write_record(UCHAR chnl, ULONG n, const DMA_BUFFER_DATA& d);
    uint8_t* frame(UCHAR chnl, ULONG n) const;
    // The record a lock answered.
    static Record locked(const Reply& r);
    ULONG frame_size(UCHAR chnl) const { return frame_size_[chnl]; }
    // Whether every pending registration of the channel has ended with `status`.
    bool registrations_ended(UCHAR chnl, NTSTATUS status) const;

    HANDLE h_ = INVALID_HANDLE_VALUE;
    ULONG key_ = 0;

private:
    struct Registration {
        std::unique_ptr<PageMemory> memory;
        std::unique_ptr<Pending> request;
    };
    ULONG frame_size_[2] = {};
    std::vector<Registration> buffers_[2];
    std::vector<Registration> data_[2];
    std::vector<uint8_t*> frames_[2];
};

// Whether `bytes` of memory all hold `value`.
bool all_bytes(const uint8_t* memory, size_t bytes, uint8_t value);

} // namespace velm::driver_test

// The interface's 64 instance slots, and the private record an open makes for a slot: the first
// board, its DMA access on the open's port and the frame buffer. Every instance of the process
// is given slot 0, so the instances share one record; it is reference-counted (each successful
// open takes a reference, each close drops one, the last releases it) and its lock serialises
// the snaps and splits of the instances and the changes of its buffer.
#pragma once

#include <windows.h>

#include "ORVSDI.h"
#include "hacq.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace hvelmora {

inline constexpr int32_t kSlotCount = 64;
inline constexpr uint32_t kGrabTimeout = 5000; // milliseconds; read by nothing

// Committed read-write memory of one frame.
class FrameBuffer {
public:
    FrameBuffer() = default;
    explicit FrameBuffer(size_t size);
    ~FrameBuffer();
    FrameBuffer(FrameBuffer&& other) noexcept;
    FrameBuffer& operator=(FrameBuffer&& other) noexcept;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

class PrivateRecord {
public:
    // The first board with DMA access on the port; NULL when there is no board or the port is
    // refused (nothing is kept then).
    static std::unique_ptr<PrivateRecord> take_board(BYTE port);
    // Releases the DMA access and the board.
    ~PrivateRecord();
    PrivateRecord(const PrivateRecord&) = delete;
    PrivateRecord& operator=(const PrivateRecord&) = delete;

    // Under the lock: asks the frame size of the input (preparing the port) and keeps a buffer
    // of that size, the earlier one when its size is unchanged, and the input's width and
    // height as the images' size. False, with the buffer and size as they were, when the size
    // query does not answer a frame of at least width x height x 3 bytes.
    bool prepare_buffer();
    // Locked by the caller: snaps one frame into the buffer. False when the snap fails or the
    // frame is not of the size the open found.
    bool snap();

    // The images' size, as the last open found it.
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    const ORVSDI_CameraData& camera_data() const { return camera_data_; }
    const FrameBuffer& buffer() const { return buffer_; }
    std::mutex& lock() { return lock_; }
    void add_reference() { references_.fetch_add(1, std::memory_order_relaxed); }
    // True when this was the last reference.
    bool drop_reference() { return references_.fetch_sub(1, std::memory_order_acq_rel) == 1; }

private:
    explicit PrivateRecord(BYTE port) : port_(port) {}

    ORVSDI_HGRABBER grabber_ = nullptr;
    BYTE port_;
    bool dma_access_ = false;
    ORVSDI_CameraData camera_data_{};
    FrameBuffer buffer_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::mutex lock_;
    std::atomic<int> references_{0};
};

struct Slot {
    std::atomic<PrivateRecord*> record{nullptr};
    // Cleared at every open; flags[0] is the instance's grab flag, cleared after every grab.
    // Nothing else reads them.
    std::atomic<bool> flags[3] = {};
    std::atomic<uint32_t> values[2] = {};
    std::atomic<uint32_t> grab_timeout{0};

    void clear_for_open();
    // Drops the reference of a closed instance; the last one releases the record.
    void release();
};

// Every slot emptied, as FGInit leaves them.
void reset_slots();
Slot& slot(int32_t index);
// The slot the instance request gave the instance, NULL for another record.
Slot* slot_of(const HAcqInstance* instance);

// The class record FGInit filled, kept for the instance request and the info callback.
void remember_class_record(HAcqClass* record);
HAcqClass* class_record();

} // namespace hvelmora

// The board, its DMA access and the frame buffer of an open slot.
#include "slots.h"

#include <new>

namespace hvelmora {

// Each early return destroys the half-built record, and the destructor gives back just what was
// obtained by then.
std::unique_ptr<PrivateRecord> PrivateRecord::take_board(BYTE port) {
    std::unique_ptr<PrivateRecord> record(new (std::nothrow) PrivateRecord(port));
    if (!record)
        return nullptr;
    record->grabber_ = ORVSDI_Init();
    if (!record->grabber_ || ORVSDI_GetDMAAccess(record->grabber_, port) != ORVSDI_STATUS_OK)
        return nullptr;
    // Set only once the access is granted, so the destructor does not release one that was
    // refused.
    record->dma_access_ = true;
    record->camera_data_.PixelFormat = PIXEL_FORMAT_RGB_24BIT;
    record->camera_data_.TransferMode = TRANSFER_FRAMES;
    return record;
}

PrivateRecord::~PrivateRecord() {
    // The access goes first, since releasing it needs the grabber handle that ORVSDI_Done ends.
    if (dma_access_)
        ORVSDI_ReleaseDMAAccess(grabber_, port_);
    if (grabber_)
        ORVSDI_Done(grabber_);
}

// The size query answers "invalid parameter" (no buffer) after it wrote the frame size.
bool PrivateRecord::prepare_buffer() {
    // Another instance may be in a grab on the same record, and replacing the buffer would free
    // the memory under its snap or split.
    std::lock_guard guard(lock_);
    DWORD frame_size = 0;
    const BYTE answer = ORVSDI_SnapFrames(grabber_, port_, &camera_data_, nullptr, 0, &frame_size);
    const ORVSDI_CameraStatus& input = camera_data_.CameraStatus;
    // Widened before multiplying. For 1920 x 1080 this is 2073600 pixels, so a frame needs at
    // least 6220800 bytes.
    const size_t pixels = size_t(input.Width) * input.Height;
    if (answer != ORVSDI_STATUS_INVALID_PARAMETER || pixels == 0 || frame_size < pixels * 3)
        return false;
    if (buffer_.size() != frame_size) {
        // Allocated before the old buffer is given up, so a failure leaves that one usable.
        FrameBuffer fresh(frame_size);
        if (!fresh.data())
            return false;
        buffer_ = std::move(fresh);
    }
    width_ = int32_t(input.Width);
    height_ = int32_t(input.Height);
    return true;
}

bool PrivateRecord::snap() {
    if (!buffer_.data())
        return false;
    DWORD frame_size = 0;
    if (ORVSDI_SnapFrames(grabber_, port_, &camera_data_, buffer_.data(), DWORD(buffer_.size()),
                          &frame_size) != ORVSDI_STATUS_OK)
        return false;
    // The snap refreshes the camera status, so a format change since the open shows here. The byte
    // check keeps split from reading past the buffer.
    const ORVSDI_CameraStatus& input = camera_data_.CameraStatus;
    return input.Width == width_ && input.Height == height_ &&
           size_t(width_) * size_t(height_) * 3 <= buffer_.size();
}

} // namespace hvelmora

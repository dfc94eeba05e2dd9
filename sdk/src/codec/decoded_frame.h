// The image writers' common step: a raw frame decoded to BGR into work memory of its own.
#pragma once

#include "ORVSDI.h"
#include "decode_image.h"
#include "identity/log_site.h"
#include "work_memory.h"

namespace orvsdi {

class DecodedFrame {
public:
    DecodedFrame() = default;
    ~DecodedFrame(); // gives the memory back for the next frame
    DecodedFrame(const DecodedFrame&) = delete;
    DecodedFrame& operator=(const DecodedFrame&) = delete;

    // Decodes top-down, or bottom-up (memory in BMP row order), blue or red first. Lines the
    // decoder does not write (a single field, the last line of an odd woven frame) stay black.
    // Returns the decoder's status, or 5 when the memory cannot be had.
    BYTE decode(const log::Site& site, const ORVSDI_CameraData& cd, const void* raw,
                const ORVSDI_CSC* csc, const ORVSDI_LUT* lut, bool bottom_up,
                ChannelOrder order = ChannelOrder::Bgr);

    uint8_t* data() const { return memory_.data(); }
    int stride() const { return stride_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint64_t bytes() const { return uint64_t(stride_) * uint64_t(height_); }
    uint8_t* line(int top_down_index) const { return data() + uint64_t(stride_) * top_down_index; }

private:
    void clear_unwritten(const ORVSDI_CameraData& cd, bool bottom_up);

    WorkMemory memory_;
    int stride_ = 0;
    int width_ = 0;
    int height_ = 0;
};

} // namespace orvsdi

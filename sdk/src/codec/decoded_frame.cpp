/*
 * Turns a raw frame into a BGR or RGB image in reused work memory, which is given back when the
 * object ends. The decoder is first asked for its minimum stride, and that sizes the memory. Pad
 * bytes and lines the decoder will not reach are then blackened, and the pixels are decoded last.
 */
#include "decoded_frame.h"
#include "frame_layout.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace orvsdi {

DecodedFrame::~DecodedFrame() {
    give_back(std::move(memory_));
}

BYTE DecodedFrame::decode(const log::Site& site, const ORVSDI_CameraData& cd, const void* raw,
                          const ORVSDI_CSC* csc, const ORVSDI_LUT* lut, bool bottom_up,
                          ChannelOrder order) {
    int stride = 0;
    // With null pixel pointers the decoder only stores the minimum stride and answers
    // INVALID_PARAMETER, so that status means success here and another one is a real refusal.
    const BYTE query = ORVSDI_Decode(&cd, nullptr, nullptr, &stride, 2, csc, lut);
    if (query != ORVSDI_STATUS_INVALID_PARAMETER)
        return query;
    stride_ = stride;
    width_ = cd.CameraStatus.Width;
    height_ = cd.CameraStatus.Height;
    memory_ = reused_memory(bytes());
    if (!memory_) {
        log::record(site, log::kError, ORVSDI_STATUS_NO_MEMORY,
                    u"Can't allocate %I64u bytes for the decoded image", bytes());
        return ORVSDI_STATUS_NO_MEMORY;
    }
    clear_unwritten(cd, bottom_up);
    // Bottom-up output starts at the last line in memory and steps back by a negative stride.
    uint8_t* first = bottom_up && height_ > 0 ? line(height_ - 1) : data();
    int out_stride = bottom_up ? -stride_ : stride_;
    return decode_image(&cd, raw, first, &out_stride, 2, csc, lut, order);
}

// The memory may hold an earlier frame: only the bytes the decoder leaves are cleared, since
// clearing the whole image costs as much as a copy of it.
void DecodedFrame::clear_unwritten(const ORVSDI_CameraData& cd, bool bottom_up) {
    const Picture p = picture_of(cd);
    // This choice must match the decoder's own: 5 woven lines give 4 written lines when copied but
    // 5 when converted.
    const LineMap map =
        cd.PixelFormat == PIXEL_FORMAT_RGB_24BIT ? copied_lines(p) : converted_lines(p);
    const int64_t written = std::clamp<int64_t>(map.source_lines, 0, height_);
    const uint64_t pixels = 3 * static_cast<uint64_t>(width_);
    for (int k = 0; k < height_ && pixels < uint64_t(stride_); ++k)
        std::memset(line(k) + pixels, 0, stride_ - pixels);
    if (written < height_) {
        const int first_unwritten = bottom_up ? 0 : static_cast<int>(written);
        std::memset(line(first_unwritten), 0, uint64_t(stride_) * uint64_t(height_ - written));
    }
}

} // namespace orvsdi

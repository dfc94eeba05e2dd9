#include "decoded_frame.h"

#include <cstring>
#include <utility>

namespace orvsdi {

DecodedFrame::~DecodedFrame() {
    give_back(std::move(memory_));
}

BYTE DecodedFrame::decode(const log::Site& site, const ORVSDI_CameraData& cd, const void* raw,
                          const ORVSDI_CSC* csc, const ORVSDI_LUT* lut, bool bottom_up) {
    int stride = 0;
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
    std::memset(data(), 0, bytes());
    uint8_t* first = bottom_up && height_ > 0 ? line(height_ - 1) : data();
    int out_stride = bottom_up ? -stride_ : stride_;
    return ORVSDI_Decode(&cd, raw, first, &out_stride, 2, csc, lut);
}

} // namespace orvsdi

#include "picture_converter.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace velm::dshow {

void PictureConverter::Free::operator()(SwsContext* c) const {
    sws_freeContext(c);
}

bool PictureConverter::open(int width, int height, AVPixelFormat from, AVPixelFormat to) {
    // Point sampling at equal sizes keeps repacking and planar splits bit-exact.
    int flags = SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT;
    // At an odd width the last chroma sample of RGB input would average in the pixel past the
    // row's end (the next row's first, or beyond the buffer); chroma read at full width does not.
    if (width % 2)
        flags |= SWS_FULL_CHR_H_INP;
    context_.reset(
        sws_getContext(width, height, from, width, height, to, flags, nullptr, nullptr, nullptr));
    height_ = height;
    return is_open();
}

void PictureConverter::convert(const uint8_t* const src[4], const int src_stride[4],
                               uint8_t* const dst[4], const int dst_stride[4]) const {
    sws_scale(context_.get(), src, src_stride, 0, height_, dst, dst_stride);
}

} // namespace velm::dshow

// Whole pictures from one pixel format to another of the same size, through libswscale.
#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>
#include <memory>

struct SwsContext;

namespace velm::dshow {

class PictureConverter {
public:
    // False when libswscale has no path between the two formats.
    bool open(int width, int height, AVPixelFormat from, AVPixelFormat to);
    bool is_open() const { return context_ != nullptr; }
    void convert(const uint8_t* const src[4], const int src_stride[4], uint8_t* const dst[4],
                 const int dst_stride[4]) const;

private:
    struct Free {
        void operator()(SwsContext* c) const;
    };
    std::unique_ptr<SwsContext, Free> context_;
    int height_ = 0;
};

} // namespace velm::dshow

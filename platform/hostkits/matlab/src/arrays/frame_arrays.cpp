// Kit frames into the toolbox's band planes.
#include "arrays.h"

namespace velm::imaqhost {
namespace {

namespace kit = ::imaqkit;

// The three bands of pixel x of a row: red, green, blue from blue, green, red; Y, Cb, Cr from
// Y0 Cb Y1 Cr, the pair's chroma for both of its pixels.
void bands_of(int type, const uint8_t* row, size_t x, uint8_t out[3]) {
    if (type == kit::frametypes::BGR24_PACKED) {
        const uint8_t* p = row + 3 * x;
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        return;
    }
    const uint8_t* pair = row + 4 * (x / 2);
    out[0] = pair[2 * (x % 2)];
    out[1] = pair[1];
    out[2] = pair[3];
}

} // namespace

FrameArrays to_arrays(const std::vector<velm::imaqkit::FramePtr>& frames) {
    FrameArrays arrays;
    if (frames.empty())
        return arrays;
    arrays.height = size_t(frames.front()->height());
    arrays.width = size_t(frames.front()->width());
    const size_t plane = arrays.height * arrays.width;
    for (const auto& frame : frames)
        if (size_t(frame->height()) == arrays.height && size_t(frame->width()) == arrays.width)
            ++arrays.count;
    arrays.other_size = frames.size() - arrays.count;
    arrays.data.resize(plane * 3 * arrays.count);
    const double first = frames.front()->time();
    size_t n = 0;
    for (const auto& frame : frames) {
        if (size_t(frame->height()) != arrays.height || size_t(frame->width()) != arrays.width)
            continue;
        const size_t row_bytes =
            arrays.width * size_t(velm::imaqkit::bytes_per_pixel(frame->type()));
        uint8_t* planes = arrays.data.data() + plane * 3 * n;
        for (size_t y = 0; y < arrays.height; ++y) {
            const uint8_t* row = frame->image() + y * row_bytes;
            for (size_t x = 0; x < arrays.width; ++x) {
                uint8_t bands[3];
                bands_of(frame->type(), row, x, bands);
                for (size_t b = 0; b < 3; ++b)
                    planes[y + arrays.height * x + plane * b] = bands[b];
            }
        }
        arrays.times.push_back(frame->time() - first);
        arrays.types.push_back(frame->type());
        ++n;
    }
    return arrays;
}

} // namespace velm::imaqhost

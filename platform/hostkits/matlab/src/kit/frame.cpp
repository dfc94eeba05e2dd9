// Kit frames: the image is copied in, in kit memory.
#include "velm/imaqkit/kit_host.h"

#include <cstring>

namespace velm::imaqkit {

// Zero marks a type that frames cannot have; make() refuses it.
int bytes_per_pixel(int frame_type) {
    switch (frame_type) {
    case kit::frametypes::BGR24_PACKED:
        return 3;
    case kit::frametypes::YCBYCR16_PACKED:
        return 2;
    default:
        return 0;
    }
}

Frame::Frame(int frame_type, int width, int height, uint8_t* image)
    : type_(frame_type), width_(width), height_(height), image_(image) {}

Frame* Frame::make(int frame_type, int width, int height) {
    const int bpp = bytes_per_pixel(frame_type);
    // The sizes must be positive before the casts below, where a negative int would turn into a
    // huge size_t.
    if (bpp == 0 || width <= 0 || height <= 0)
        return nullptr;
    auto* image = static_cast<uint8_t*>(kit::imaqmalloc(size_t(width) * size_t(height) * bpp));
    if (!image)
        return nullptr;
    Frame* frame = new (std::nothrow) Frame(frame_type, width, height, image);
    // The image belongs to the frame only once the frame exists, so it has to be freed here when
    // the frame gets no memory.
    if (!frame)
        kit::imaqfree(image);
    return frame;
}

Frame::~Frame() {
    kit::imaqfree(image_);
}

size_t Frame::image_bytes() const {
    return size_t(width_) * size_t(height_) * size_t(bytes_per_pixel(type_));
}

bool Frame::setImage(const void* data, int width, int height, int xOffset, int yOffset) {
    // width and height are those of the source, from which a window of the frame's own size is
    // taken. The sums are 64-bit so that they cannot overflow. A frame 640 wide in a source 1280
    // wide allows an xOffset of 640, not 641.
    if (!data || xOffset < 0 || yOffset < 0 || int64_t(xOffset) + width_ > width ||
        int64_t(yOffset) + height_ > height)
        return false;
    const size_t bpp = size_t(bytes_per_pixel(type_));
    const size_t source_row = size_t(width) * bpp, row = size_t(width_) * bpp;
    // The window's first byte: with 3 bytes per pixel, a source 1280 wide and offsets x 10, y 2,
    // it is 2 * 3840 + 30 = 7710.
    const auto* source =
        static_cast<const uint8_t*>(data) + size_t(yOffset) * source_row + size_t(xOffset) * bpp;
    // Equal row lengths leave only xOffset 0 possible, so the rows lie end to end and one copy
    // does.
    if (source_row == row) {
        std::memcpy(image_, source, image_bytes());
        return true;
    }
    for (int y = 0; y < height_; ++y)
        std::memcpy(image_ + size_t(y) * row, source + size_t(y) * source_row, row);
    return true;
}

} // namespace velm::imaqkit

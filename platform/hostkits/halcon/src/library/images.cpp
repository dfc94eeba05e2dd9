// HNewImage: byte images with planes the host owns, cleared while global variable 64 is set.
#include "library.h"

#include <cstdlib>
#include <cstring>

namespace velm::halcon {
namespace {

// The planned failure's error when this call is the one, else 0.
HAcqErr planned_failure(library::State& s) {
    if (!s.fail_after)
        return 0;
    if (*s.fail_after > 0) {
        --*s.fail_after;
        return 0;
    }
    s.fail_after.reset();
    return s.fail_error;
}

// What the call answers before any memory is taken, and whether the plane is cleared.
HAcqErr admit(HAcqProc proc_id, HAcqImage* image, int32_t kind, int32_t width, int32_t height,
              int64_t& clear) {
    auto& s = library::state();
    std::lock_guard guard(s.lock);
    clear = s.globals[HACQ_GLOBAL_CLEAR_NEW_IMAGES].l;
    HAcqErr result = HACQ_OK;
    if (!image || kind != HACQ_BYTE_IMAGE || width <= 0 || height <= 0)
        result = HACQ_ERR_PARAMETER;
    else if (HAcqErr planned = planned_failure(s))
        result = planned;
    library::record(s.calls.new_images, NewImageCall{proc_id, kind, width, height, clear, result});
    return result;
}

} // namespace

void fail_new_image(unsigned after, HAcqErr error) {
    auto& s = library::state();
    std::lock_guard guard(s.lock);
    s.fail_after = after;
    s.fail_error = error;
}

void free_image(HAcqImage& image) {
    uint8_t* plane = image.plane;
    if (plane) {
        auto& s = library::state();
        std::lock_guard guard(s.lock);
        s.planes.erase(plane);
        if (s.spare_planes.size() < library::kSparePlanes) {
            s.spare_planes.emplace(size_t(image.width) * size_t(image.height), plane);
            plane = nullptr;
        }
    }
    std::free(plane);
    image = HAcqImage{};
}

} // namespace velm::halcon

namespace velm::halcon {
namespace {

// A kept plane of the size, else a new one, allocated outside the lock: grabs of several
// threads make images at once.
uint8_t* take_plane(size_t bytes) {
    auto& s = library::state();
    {
        std::lock_guard guard(s.lock);
        if (auto spare = s.spare_planes.find(bytes); spare != s.spare_planes.end()) {
            auto* plane = static_cast<uint8_t*>(spare->second);
            s.spare_planes.erase(spare);
            s.planes.insert(plane);
            return plane;
        }
    }
    auto* plane = static_cast<uint8_t*>(std::malloc(bytes));
    if (plane) {
        std::lock_guard guard(s.lock);
        s.planes.insert(plane);
    }
    return plane;
}

} // namespace
} // namespace velm::halcon

HAcqErr HNewImage(HAcqProc proc_id, HAcqImage* image, int32_t kind, int32_t width, int32_t height) {
    int64_t clear = 0;
    if (HAcqErr result = velm::halcon::admit(proc_id, image, kind, width, height, clear);
        result != HACQ_OK)
        return result;
    const size_t bytes = size_t(width) * size_t(height);
    uint8_t* plane = velm::halcon::take_plane(bytes);
    if (!plane)
        return HACQ_ERR_NO_MEMORY;
    if (clear)
        std::memset(plane, 0, bytes);
    *image = HAcqImage{width, height, plane};
    return HACQ_OK;
}

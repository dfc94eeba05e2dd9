// The images of a grab: planes the host library allocated, freed through it.
#include "host.h"

namespace velm::halconhost {

Images& Images::operator=(Images&& other) noexcept {
    if (this != &other) {
        clear();
        images_ = std::exchange(other.images_, {});
    }
    return *this;
}

void Images::adopt(const HAcqImage* images, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (images[i].plane)
            images_.push_back(images[i]);
}

void Images::clear() {
    for (HAcqImage& image : images_)
        velm::halcon::free_image(image);
    images_.clear();
}

} // namespace velm::halconhost

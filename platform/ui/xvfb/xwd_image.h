// Reads an X window dump (xwd's output, format 7, ZPixmap, 24 or 32 bits per pixel).
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace velm::ui::xvfb {

// The dump as an RGB32 image; a null image when the data is not a dump this reader knows.
QImage read_xwd(const std::vector<uint8_t>& data);

} // namespace velm::ui::xvfb

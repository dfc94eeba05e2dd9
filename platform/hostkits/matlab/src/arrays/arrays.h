// Kit frames as the toolbox's arrays: uint8 height x width x 3 x frames, column-major, one plane a
// band (red, green, blue; Y, Cb, Cr for 2-byte frames, chroma repeated over each pair), and times
// in seconds from the first frame. Written as a level-5 MAT-file, or as picture files for a
// person.
#pragma once

#include "velm/imaqkit/kit_host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velm::imaqhost {

struct FrameArrays {
    size_t height = 0;
    size_t width = 0;
    size_t count = 0;
    std::vector<uint8_t> data; // height x width x 3 x count
    std::vector<double> times;
    std::vector<int> types; // the kit frame type of each frame
    size_t other_size = 0;  // frames left out: their size differs from the first frame's

    uint8_t at(size_t y, size_t x, size_t band, size_t frame) const {
        return data[y + height * (x + width * (band + 3 * frame))];
    }
};

FrameArrays to_arrays(const std::vector<velm::imaqkit::FramePtr>& frames);

// Writes the frames as variable `name` and their times as `name`_times. An existing MAT-file keeps
// its other variables.
bool write_mat_file(const std::string& path, const std::string& name, const FrameArrays& arrays,
                    std::string& error);

// One binary PPM a frame (red, green, blue), or PGM of the luma for 2-byte frames:
// DIR/PREFIX_0001.ppm and so on.
bool write_picture_files(const std::string& dir, const std::string& prefix,
                         const FrameArrays& arrays, std::string& error);

} // namespace velm::imaqhost

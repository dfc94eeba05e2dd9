// The arrays as picture files for a person.
#include "arrays.h"

#include <cstdio>
#include <fstream>

namespace velm::imaqhost {

// Returns false at the first file that cannot be written; the files written before it stay in dir.
bool write_picture_files(const std::string& dir, const std::string& prefix,
                         const FrameArrays& arrays, std::string& error) {
    // One buffer serves every frame; resize() fits it to the band count of each.
    std::vector<uint8_t> pixels;
    for (size_t n = 0; n < arrays.count; ++n) {
        // Any type other than BGR24_PACKED is written as grey, from band 0 alone.
        const bool colour = arrays.types[n] == ::imaqkit::frametypes::BGR24_PACKED;
        const size_t bands = colour ? 3 : 1;
        pixels.resize(arrays.height * arrays.width * bands);
        // The file wants rows from the top with the bands of a pixel together. At width 4 with 3
        // bands, y 1, x 2, b 1 lands at (4 + 2) * 3 + 1 = 19.
        for (size_t y = 0; y < arrays.height; ++y)
            for (size_t x = 0; x < arrays.width; ++x)
                for (size_t b = 0; b < bands; ++b)
                    pixels[(y * arrays.width + x) * bands + b] = arrays.at(y, x, b, n);
        char number[32];
        // Numbers start at 1 and are padded to four digits, but not cut: frame 10000 gets five.
        std::snprintf(number, sizeof(number), "_%04zu", n + 1);
        const std::string file = dir + "/" + prefix + number + (colour ? ".ppm" : ".pgm");
        std::ofstream out(file, std::ios::binary);
        out << (colour ? "P6\n" : "P5\n") << arrays.width << ' ' << arrays.height << "\n255\n";
        out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
        // The flush brings a late write error out here. A failed open leaves the stream in error
        // too, so this one test covers the whole file.
        if (!out.flush()) {
            error = "cannot write " + file;
            return false;
        }
    }
    return true;
}

} // namespace velm::imaqhost

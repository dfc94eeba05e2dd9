// A client that includes windows.h and then libraries that define Windows base types of their
// own unless the system's were read: libjpeg's INT32, libtiff's types.
#include <windows.h>

#include <cstdio>
#include <jpeglib.h>
#include <tiffio.h>

#include <gtest/gtest.h>

#include <type_traits>

TEST(BaseTypes, ImageLibraryHeadersKeepTheWindowsTypes) {
    static_assert(std::is_same_v<INT32, int32_t>);
    static_assert(std::is_same_v<INT16, int16_t> && std::is_same_v<UINT16, uint16_t>);
    static_assert(std::is_same_v<UINT8, uint8_t>);
    jpeg_compress_struct compressor{};
    TIFF* tiff = nullptr;
    EXPECT_EQ(compressor.image_width, 0u);
    EXPECT_EQ(tiff, nullptr);
}

/*
 * Saves raw camera frames as BMP, TIFF and JPEG and checks the files byte by byte or by reading
 * them back with libtiff and libjpeg. Synthetic frames are built in memory, passed with a matching
 * camera description to a save call, and the result is read from a temporary home. The tests cover
 * row order, padding, channel order, picture memory reused between saves, agreement between pixel
 * depths, and failures. The vector level and the work memory limit are set for the whole process,
 * so the tests that change them put them back before they end.
 */
#include "ORVSDI.h"
#include "decode_reference.h"
#include "codec/vector_level.h"
#include "codec/work_memory.h"
#include "velm/testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <sstream>
#include <tiffio.h>
#include <tuple>

namespace {

using orvsdi::VectorLevel;

// Copied with memcpy because header fields such as the file size at offset 2 are not aligned. The
// bytes are taken in the host's order, so this needs a little-endian host.
uint32_t le32(const std::string& s, size_t at) {
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

class SaveImage : public ::testing::Test {
protected:
    velm::testsupport::TempHome home_{"sdk"};

    // A 10-bit frame whose top lines are white and whose bottom line is black.
    static std::vector<uint8_t> white_over_black(int width, int height) {
        // Each line has two samples per pixel. A group of four samples covers two pixels: luma at
        // positions 0 and 2, chroma at 1 and 3.
        ref::Samples s(height, std::vector<uint16_t>(2 * size_t(width)));
        for (int i = 0; i < height; ++i)
            for (int p = 0; p < width / 2; ++p) {
                // With the neutral chroma of 512, 64 decodes to 0 and 940 to 254, which is why the
                // tests look for bytes of 0xFE and not 0xFF.
                const uint16_t y = i == height - 1 ? 64 : 940;
                s[i][4 * p] = s[i][4 * p + 2] = y;
                s[i][4 * p + 1] = s[i][4 * p + 3] = 512;
            }
        return ref::pack_10bit(s, width);
    }
    // A raw BGR frame whose first pixel is B 10, G 20, R 30.
    static std::vector<uint8_t> bgr_frame(int width, int height) {
        // Rounds the line up to a multiple of four bytes: width 4 gives 12, width 6 gives 18
        // rounded to 20, and width 7 gives 21 rounded to 24.
        const size_t line = (3 * size_t(width) + 3) & ~size_t(3);
        std::vector<uint8_t> raw(line * height);
        // Neighbouring bytes differ, so a shifted or swapped channel shows. The padding gets the
        // pattern too and would be noticed if it were taken for pixels.
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = uint8_t(i * 7);
        raw[0] = 10, raw[1] = 20, raw[2] = 30;
        return raw;
    }
};

TEST_F(SaveImage, BmpHoldsTheBottomRowFirst) {
    const ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 1920, 1080);
    const std::vector<uint8_t> raw = white_over_black(1920, 1080);
    ASSERT_EQ(
        ORVSDI_SaveRawToBMPFileA(&cd, raw.data(), home_.file("a.bmp").c_str(), nullptr, nullptr),
        0);
    const std::string bmp = velm::testsupport::read_file(home_.file("a.bmp"));
    // A row has 1920 * 3 = 5760 bytes and needs no padding. 1080 rows make 6220800 bytes, and the
    // headers add 54.
    ASSERT_EQ(bmp.size(), 6220854u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Pairs of byte offset and expected value. The one at 26 covers two 16-bit fields: 1 plane in
    // the low half and 24 bits per pixel (0x18) in the high half. The positive height at 22 is
    // what marks the rows as stored bottom first.
    const uint32_t want[][2] = {{2, 6220854},   {10, 54}, {14, 40},      {18, 1920}, {22, 1080},
                                {26, 0x180001}, {30, 0},  {34, 6220800}, {38, 0},    {50, 0}};
    for (const auto& [at, value] : want)
        EXPECT_EQ(le32(bmp, at), value) << "offset " << at;
    EXPECT_EQ(bmp.substr(54, 5760), std::string(5760, '\0'));          // bottom (black) row
    EXPECT_EQ(bmp.substr(54 + 5760, 5760), std::string(5760, '\xFE')); // row above it
}

TEST_F(SaveImage, BmpRowsArePaddedToFourBytes) {
    const ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 1366, 2);
    const std::vector<uint8_t> raw = white_over_black(1366, 2);
    ASSERT_EQ(ORVSDI_SaveRawToBMPFileW(&cd, raw.data(), home_.wide_file("p.bmp").c_str(), nullptr,
                                       nullptr),
              0);
    const std::string bmp = velm::testsupport::read_file(home_.file("p.bmp"));
    // 1366 * 3 = 4098 bytes are padded to 4100 per row, so the two rows take 8200.
    ASSERT_EQ(bmp.size(), 54u + 2 * 4100);
    EXPECT_EQ(le32(bmp, 34), 8200u);
    // The bottom row comes first in the file, and its two padding bytes follow its 4098 pixel
    // bytes.
    EXPECT_EQ(bmp.substr(54 + 4098, 2), std::string(2, '\0'));
    EXPECT_EQ(bmp.substr(54 + 4100, 4098), std::string(4098, '\xFE'));
    EXPECT_EQ(bmp.substr(54 + 4100 + 4098, 2), std::string(2, '\0'));
}

TEST_F(SaveImage, BmpHandleIsWrittenAtItsPositionAndLeftOpen) {
    const ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_RGB_24BIT, 4, 2);
    const std::vector<uint8_t> raw = bgr_frame(4, 2);
    const std::u16string name = home_.wide_file("h.bin");
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    // Three bytes go in first so that the position is no longer zero. A save that returned to the
    // start of the file would overwrite them.
    ASSERT_TRUE(WriteFile(h, "xyz", 3, &done, nullptr));
    EXPECT_EQ(ORVSDI_SaveRawToBMPFileHandle(&cd, raw.data(), h, nullptr, nullptr), 0);
    // This write succeeds only if the save left the handle open, and the last byte of the file
    // shows that the position was left right after the picture.
    EXPECT_TRUE(WriteFile(h, "!", 1, &done, nullptr));
    EXPECT_TRUE(CloseHandle(h));
    const std::string file = velm::testsupport::read_file(home_.file("h.bin"));
    ASSERT_EQ(file.size(), 3u + 54 + 2 * 12 + 1);
    EXPECT_EQ(file.substr(0, 5), "xyzBM");
    // The second stored row is the top one, so its first pixel is blue 10, green 20, red 30. Rows
    // of four pixels take 12 bytes and have no padding.
    EXPECT_EQ(file.substr(3 + 54 + 12, 3), "\x0A\x14\x1E"); // top row last
    EXPECT_EQ(file.back(), '!');
}

// Widths below one vector step, and above it with a scalar tail, with and without vectors; lines
// with and without padding.
TEST_F(SaveImage, TiffStoresRgbAndIsReadableByLibtiff) {
    // Lines of 6, 7 and 1366 pixels have padding in the raw frame, and the line of 64 pixels has
    // none. The width of 1366 runs at both levels, so vector and scalar code must agree with the
    // same expected bytes.
    for (const auto& [w, h, level] :
         {std::tuple{6, 3, VectorLevel::Avx512}, std::tuple{1366, 5, VectorLevel::Avx512},
          std::tuple{1366, 5, VectorLevel::Scalar}, std::tuple{7, 2, VectorLevel::Avx512},
          std::tuple{64, 3, VectorLevel::Avx512}}) {
        // The limit stays in force for later calls until it is set again, which is why the loop is
        // followed by a reset.
        orvsdi::set_vector_level_limit(level);
        const ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_RGB_24BIT, w, h);
        const std::vector<uint8_t> raw = bgr_frame(w, h);
        const size_t raw_line = (3 * size_t(w) + 3) & ~size_t(3);
        // The same file name is used for each size, so every save also has to replace a file of
        // another length.
        ASSERT_EQ(ORVSDI_SaveRawToTIFFFileW(&cd, raw.data(), home_.wide_file("t.tif").c_str(), 0,
                                            nullptr, nullptr),
                  0);
        TIFF* tif = TIFFOpen(home_.file("t.tif").c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint32_t width = 0, length = 0;
        uint16_t spp = 0, bps = 0, photometric = 0, planar = 0, compression = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
        TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        EXPECT_EQ(width, uint32_t(w));
        EXPECT_EQ(length, uint32_t(h));
        EXPECT_EQ(spp, 3);
        EXPECT_EQ(bps, 8);
        EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
        EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
        EXPECT_EQ(compression, COMPRESSION_NONE);
        // A TIFF line holds only the pixels, without the padding of the raw line: 3 * 7 = 21 bytes
        // for the width of 7, against 24 in the frame.
        std::vector<uint8_t> line(3 * size_t(w));
        ASSERT_EQ(TIFFReadScanline(tif, line.data(), 0), 1);
        // The raw pixel is blue 10, green 20, red 30, so in RGB order it reads 30, 20, 10. The
        // extra parentheses keep the commas of the list from splitting the macro's arguments.
        EXPECT_EQ(std::vector<uint8_t>(line.begin(), line.begin() + 3),
                  (std::vector<uint8_t>{30, 20, 10}));
        for (uint32_t row = 0; row < uint32_t(h); ++row) {
            ASSERT_EQ(TIFFReadScanline(tif, line.data(), row), 1);
            // The index 3 * x + 2 - c turns the channels around: red (c = 0) is found at raw byte
            // 3 * x + 2, blue (c = 2) at 3 * x. Rows start at raw_line, which includes the
            // padding.
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(line[3 * x + c], raw[row * raw_line + 3 * x + 2 - c])
                        << w << "x" << h << " at " << row << "," << x;
        }
        TIFFClose(tif);
    }
    orvsdi::set_vector_level_limit(VectorLevel::Avx512);
}

// The decoded image's memory is reused between saves: lines a frame does not fill (the last line
// of an odd woven copy) are black, not left from the frame before.
TEST_F(SaveImage, UnwrittenLinesStayBlackAfterALargerFrame) {
    // The larger frame comes first to leave nonzero bytes in the reused memory. Without it, a
    // missing clear could go unnoticed.
    const ORVSDI_CameraData big = ref::camera(PIXEL_FORMAT_RGB_24BIT, 64, 16);
    ASSERT_EQ(ORVSDI_SaveRawToBMPFileA(&big, bgr_frame(64, 16).data(),
                                       home_.file("big.bmp").c_str(), nullptr, nullptr),
              0);
    const ORVSDI_CameraData odd = ref::camera(PIXEL_FORMAT_RGB_24BIT, 4, 5, true);
    // Every source byte is 200, so any black in the result must come from the save itself.
    std::vector<uint8_t> raw(12 * 5, 200);
    ASSERT_EQ(
        ORVSDI_SaveRawToBMPFileA(&odd, raw.data(), home_.file("odd.bmp").c_str(), nullptr, nullptr),
        0);
    std::ifstream in(home_.file("odd.bmp"), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), 54u + 12 * 5);
    EXPECT_EQ(file.substr(54, 12), std::string(12, '\0')); // bottom-up: the last line comes first
    // The other four lines, 4 * 12 = 48 bytes, hold the frame's own value.
    EXPECT_EQ(file.substr(66), std::string(48, char(200)));
}

// After a white frame, the line ends of a padded BMP and the lines below a single field's TIFF
// picture are black.
TEST_F(SaveImage, UnwrittenBytesStayBlackAfterAWhiteFrame) {
    // A wide white frame leaves 0xFE in the reused memory, more of it than the two smaller
    // pictures below need.
    const ORVSDI_CameraData white = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 1920, 8);
    ASSERT_EQ(ORVSDI_SaveRawToBMPFileA(&white, white_over_black(1920, 8).data(),
                                       home_.file("white.bmp").c_str(), nullptr, nullptr),
              0);

    const ORVSDI_CameraData padded = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 1366, 2);
    ASSERT_EQ(ORVSDI_SaveRawToBMPFileA(&padded, white_over_black(1366, 2).data(),
                                       home_.file("p.bmp").c_str(), nullptr, nullptr),
              0);
    // Each row ends with two padding bytes, after 4098 bytes of pixels. They are not part of the
    // frame, so without clearing they would show the white of the save before.
    const std::string bmp = velm::testsupport::read_file(home_.file("p.bmp"));
    ASSERT_EQ(bmp.size(), 54u + 2 * 4100);
    EXPECT_EQ(bmp.substr(54 + 4098, 2), std::string(2, '\0'));
    EXPECT_EQ(bmp.substr(54 + 4100 + 4098, 2), std::string(2, '\0'));

    const ORVSDI_CameraData field = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 64, 4, true, true);
    // The picture is four lines high, but the raw data of the field has only two, one white and
    // one black. The lower two have no source data.
    ASSERT_EQ(ORVSDI_SaveRawToTIFFFileA(&field, white_over_black(64, 2).data(),
                                        home_.file("f.tif").c_str(), 0, nullptr, nullptr),
              0);
    TIFF* tif = TIFFOpen(home_.file("f.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<uint8_t> line(3 * 64);
    const uint8_t want[] = {0xFE, 0, 0, 0}; // white over the field's black line, then unwritten
    // Row 1 is black because the field is, so the clearing itself is proved by rows 2 and 3.
    for (uint32_t row = 0; row < 4; ++row) {
        ASSERT_EQ(TIFFReadScanline(tif, line.data(), row), 1);
        EXPECT_EQ(line, std::vector<uint8_t>(line.size(), want[row])) << "row " << row;
    }
    TIFFClose(tif);
}

// Reads a JPEG file's header and pixels (RGB order) with libjpeg.
struct JpegInfo {
    // Becomes true only after the last line has been decoded, so a damaged or cut-off file that
    // libjpeg reports as an error stays false.
    bool ok = false;
    int width = 0, height = 0;
    // One row per component, with the horizontal factor first and the vertical one second.
    int sampling[3][2] = {};
    J_COLOR_SPACE space = JCS_UNKNOWN;
    std::vector<uint8_t> rgb;
};

// The libjpeg error manager has to be the first member: the error handler receives a pointer to it
// and casts that back to this struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Gives back a result with ok false when the file cannot be opened or libjpeg reports a fatal
// error, so the caller has to check ok before using the pixels.
JpegInfo read_jpeg(const std::string& file) {
    JpegInfo info;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return info;
    jpeg_decompress_struct d;
    JpegError err;
    d.err = jpeg_std_error(&err.pub);
    // The standard handler ends the process. The replacement must not return to libjpeg either, so
    // it jumps back into read_jpeg.
    err.pub.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
    };
    // Set before the first libjpeg call that can fail. The first pass gives 0 and goes on; a jump
    // comes back with 1 and releases the decoder and the file.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        std::fclose(f);
        info.ok = false;
        return info;
    }
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    info.width = int(d.image_width);
    info.height = int(d.image_height);
    // This is the colour space stored in the file. It does not depend on the RGB output asked for
    // below.
    info.space = d.jpeg_color_space;
    // Bounded by the component count as well, because a greyscale file has only one entry in
    // comp_info.
    for (int c = 0; c < 3 && c < d.num_components; ++c) {
        info.sampling[c][0] = d.comp_info[c].h_samp_factor;
        info.sampling[c][1] = d.comp_info[c].v_samp_factor;
    }
    // Must come after the header is read, which sets a default output space, and before
    // decompression starts, which fixes it.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    // No scaling is requested, so the output has the size of the image and three bytes per pixel.
    info.rgb.resize(size_t(info.width) * info.height * 3);
    // jpeg_read_scanlines advances output_scanline, which ends the loop and also places the next
    // row in the buffer.
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &info.rgb[size_t(d.output_scanline) * info.width * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    info.ok = true;
    return info;
}

TEST_F(SaveImage, JpegIsReadableAndSubsampled422) {
    const ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 64, 16);
    const std::vector<uint8_t> raw = white_over_black(64, 16);
    // Both ends of the quality range are tried, and 150 beyond it, which must still give a
    // readable file instead of an error.
    for (int quality : {0, 75, 100, 150}) {
        const std::string name = home_.file("q" + std::to_string(quality) + ".jpg");
        ASSERT_EQ(
            ORVSDI_SaveRawToJPGFileA(&cd, raw.data(), name.c_str(), quality, nullptr, nullptr), 0);
        const JpegInfo info = read_jpeg(name);
        ASSERT_TRUE(info.ok) << quality;
        EXPECT_EQ(info.width, 64);
        EXPECT_EQ(info.height, 16);
        EXPECT_EQ(info.space, JCS_YCbCr);
        // Luma has twice the horizontal factor of chroma and the same vertical one, which is 4:2:2
        // subsampling.
        EXPECT_EQ(info.sampling[0][0], 2);
        EXPECT_EQ(info.sampling[0][1], 1);
        EXPECT_EQ(info.sampling[1][0], 1);
        EXPECT_EQ(info.sampling[2][1], 1);
        // The lowest quality loses too much for a tolerance of 6. The index picks the red value of
        // the first pixel in row 4, well away from the black last row.
        if (quality >= 75) {
            EXPECT_NEAR(info.rgb[3 * 64 * 4], 254, 6) << "a white pixel, quality " << quality;
        }
    }
    // Without this comparison a save that ignored the quality would pass the checks above.
    EXPECT_LT(std::filesystem::file_size(home_.file("q0.jpg")),
              std::filesystem::file_size(home_.file("q100.jpg")));
}

// Saved as TIFF, an 8-bit frame matches its 10-bit counterpart within 2 levels per channel
// (the two depths go through different tables); a BGR frame of the decoded 10-bit picture
// matches exactly.
TEST_F(SaveImage, SameSceneAtEveryDepthGivesTheSamePicture) {
    // The fixed seed gives the same samples on every run.
    std::mt19937 rng(9);
    const int width = 32, height = 8;
    ref::Samples s8 = ref::random_samples(rng, width, height, 255);
    // Keeps the samples in the nominal video range: luma at the even positions reaches at most 16
    // + 219 = 235, chroma at the odd ones 16 + 224 = 240.
    for (auto& line : s8)
        for (size_t k = 0; k < line.size(); ++k)
            line[k] = uint16_t(k % 2 == 0 ? 16 + line[k] % 220 : 16 + line[k] % 225);
    ref::Samples s10 = s8;
    // Four times the 8-bit value is the same level in 10 bits: 16 becomes 64, 128 becomes 512 and
    // 235 becomes 940.
    for (auto& line : s10)
        for (auto& v : line)
            v = uint16_t(v * 4);
    const ORVSDI_CameraData cd8 = ref::camera(PIXEL_FORMAT_YCRCB_16BIT, width, height);
    const ORVSDI_CameraData cd10 = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, width, height);
    const ORVSDI_CameraData cdrgb = ref::camera(PIXEL_FORMAT_RGB_24BIT, width, height);
    const std::vector<uint8_t> raw10 = ref::pack_10bit(s10, width);
    std::vector<uint8_t> rgb(96 * height);
    // 32 pixels of three bytes make 96, already a multiple of four, so the decoded picture has the
    // line length of a raw BGR frame and can be saved as one below.
    int stride = 96;
    ASSERT_EQ(ORVSDI_Decode(&cd10, raw10.data(), rgb.data(), &stride, 2, nullptr, nullptr), 0);

    ASSERT_EQ(ORVSDI_SaveRawToTIFFFileA(&cd8, ref::pack_8bit(s8, width).data(),
                                        home_.file("8.tif").c_str(), 0, nullptr, nullptr),
              0);
    ASSERT_EQ(ORVSDI_SaveRawToTIFFFileA(&cd10, raw10.data(), home_.file("10.tif").c_str(), 0,
                                        nullptr, nullptr),
              0);
    ASSERT_EQ(ORVSDI_SaveRawToTIFFFileA(&cdrgb, rgb.data(), home_.file("rgb.tif").c_str(), 0,
                                        nullptr, nullptr),
              0);
    const std::string t8 = velm::testsupport::read_file(home_.file("8.tif")),
                      t10 = velm::testsupport::read_file(home_.file("10.tif")),
                      trgb = velm::testsupport::read_file(home_.file("rgb.tif"));
    // The loop below indexes both files with one counter, so their sizes have to match first.
    ASSERT_EQ(t8.size(), t10.size());
    // The whole files are compared, headers included: decoding first and saving the result must
    // give the same file as saving the 10-bit frame directly.
    EXPECT_EQ(t10, trgb);
    const size_t pixels = 8; // the strip follows the 8-byte header
    int worst = 0;
    // Covers 32 * 8 * 3 = 768 bytes. The cast to uint8_t comes first because char may be signed,
    // and 0xFE would then count as -2 instead of 254.
    for (size_t i = pixels; i < pixels + size_t(width) * height * 3; ++i)
        worst = std::max(worst, std::abs(int(uint8_t(t8[i])) - int(uint8_t(t10[i]))));
    EXPECT_LE(worst, 2);
}

TEST_F(SaveImage, FailuresReturnTheirStatusAndLeaveNoFile) {
    // Not const, because the pixel format is changed further down to one the SDK refuses.
    ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_RGB_24BIT, 4, 2);
    const std::vector<uint8_t> raw = bgr_frame(4, 2);
    EXPECT_EQ(ORVSDI_SaveRawToBMPFileA(&cd, raw.data(), home_.file("no/dir.bmp").c_str(), nullptr,
                                       nullptr),
              255);
    // Checked before the next save, which may set another error.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(ORVSDI_SaveRawToTIFFFileA(&cd, raw.data(), home_.file("no/dir.tif").c_str(), 0,
                                        nullptr, nullptr),
              255);
    EXPECT_EQ(ORVSDI_SaveRawToJPGFileA(&cd, raw.data(), home_.file("no/dir.jpg").c_str(), 90,
                                       nullptr, nullptr),
              255);
    // The device can be opened but refuses the data, so these three calls test a failure that
    // comes after the open.
    EXPECT_EQ(ORVSDI_SaveRawToTIFFFileA(&cd, raw.data(), "/dev/full", 0, nullptr, nullptr), 255);
    EXPECT_EQ(ORVSDI_SaveRawToJPGFileA(&cd, raw.data(), "/dev/full", 90, nullptr, nullptr), 255);
    EXPECT_EQ(ORVSDI_SaveRawToBMPFileA(&cd, raw.data(), "/dev/full", nullptr, nullptr), 255);

    // Too little for even this picture of 4 by 2 pixels, so the save has to report the lack of
    // memory.
    orvsdi::set_work_memory_limit(8);
    EXPECT_EQ(ORVSDI_SaveRawToTIFFFileA(&cd, raw.data(), home_.file("m.tif").c_str(), 0, nullptr,
                                        nullptr),
              ORVSDI_STATUS_NO_MEMORY);
    // Put back before the next cases, so that they are refused for their format and not for want
    // of memory.
    orvsdi::set_work_memory_limit(0);
    cd.PixelFormat = 7;
    EXPECT_EQ(ORVSDI_SaveRawToTIFFFileA(&cd, raw.data(), home_.file("f.tif").c_str(), 0, nullptr,
                                        nullptr),
              ORVSDI_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(
        ORVSDI_SaveRawToBMPFileA(&cd, raw.data(), home_.file("f.bmp").c_str(), nullptr, nullptr),
        ORVSDI_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(ORVSDI_SaveRawToJPGFileA(&cd, raw.data(), home_.file("f.jpg").c_str(), 90, nullptr,
                                       nullptr),
              ORVSDI_STATUS_NOT_SUPPORTED);
    // Covers all the failed saves above that named a file in the home: whether they fail before or
    // after creating it, nothing may remain.
    EXPECT_TRUE(std::filesystem::is_empty(home_.path() / "."));
}

TEST_F(SaveImage, NullArgumentsReturnOne) {
    const ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_RGB_24BIT, 4, 2);
    const std::vector<uint8_t> raw = bgr_frame(4, 2);
    const void* r = raw.data();
    // Each entry lacks one argument, or gives an invalid handle, which counts as missing. The
    // converter and table at the end are null throughout and are optional, as the successful saves
    // above show.
    const BYTE got[] = {
        ORVSDI_SaveRawToBMPFileHandle(nullptr, r, nullptr, nullptr, nullptr),
        ORVSDI_SaveRawToBMPFileHandle(&cd, nullptr, nullptr, nullptr, nullptr),
        ORVSDI_SaveRawToBMPFileHandle(&cd, r, INVALID_HANDLE_VALUE, nullptr, nullptr),
        ORVSDI_SaveRawToBMPFileA(nullptr, r, "x.bmp", nullptr, nullptr),
        ORVSDI_SaveRawToBMPFileA(&cd, r, nullptr, nullptr, nullptr),
        ORVSDI_SaveRawToBMPFileW(&cd, nullptr, u"x.bmp", nullptr, nullptr),
        ORVSDI_SaveRawToBMPFileW(&cd, r, nullptr, nullptr, nullptr),
        ORVSDI_SaveRawToJPGFileA(nullptr, r, "x.jpg", 90, nullptr, nullptr),
        ORVSDI_SaveRawToJPGFileA(&cd, r, nullptr, 90, nullptr, nullptr),
        ORVSDI_SaveRawToJPGFileW(&cd, nullptr, u"x.jpg", 90, nullptr, nullptr),
        ORVSDI_SaveRawToJPGFileW(&cd, r, nullptr, 90, nullptr, nullptr),
        ORVSDI_SaveRawToTIFFFileA(nullptr, r, "x.tif", 0, nullptr, nullptr),
        ORVSDI_SaveRawToTIFFFileA(&cd, r, nullptr, 0, nullptr, nullptr),
        ORVSDI_SaveRawToTIFFFileW(&cd, nullptr, u"x.tif", 0, nullptr, nullptr),
        ORVSDI_SaveRawToTIFFFileW(&cd, r, nullptr, 0, nullptr, nullptr),
    };
    // The calls have already been made in the order of the list, so the index in a failure message
    // points to its entry.
    for (size_t i = 0; i < std::size(got); ++i)
        EXPECT_EQ(got[i], 1) << "call " << i;
    // The name is relative, so a file created by mistake would be in the working directory and not
    // in the temporary home.
    EXPECT_FALSE(std::filesystem::exists("x.bmp"));
}

} // namespace

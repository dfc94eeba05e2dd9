// ijlRead against libjpeg's own decoding of the same bytes.
#include "ijl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <sys/stat.h>

namespace {

// A w x h JPEG of a gradient, with 3 or 1 components.
std::vector<BYTE> encode(int w, int h, int components) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // jpeg_mem_dest allocates the buffer and stores its address and size here; they are final
    // after jpeg_finish_compress. The buffer belongs to the caller, hence the copy into a vector
    // and the free below.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(w * components));
    for (int y = 0; y < h; ++y) {
        // The samples wrap at 256, which gives sharp jumps along a row as well as slopes.
        for (int i = 0; i < w * components; ++i)
            row[size_t(i)] = static_cast<unsigned char>((i * 37 + y * 11) & 0xFF);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<BYTE> jpeg(out, out + size);
    std::free(out);
    return jpeg;
}

// libjpeg's decoding into tightly packed rows, top line first.
std::vector<BYTE> reference(const std::vector<BYTE>& jpeg, J_COLOR_SPACE space) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    // Must follow jpeg_read_header, which sets a default output space.
    info.out_color_space = space;
    jpeg_start_decompress(&info);
    // The output dimensions are valid once jpeg_start_decompress has run.
    const size_t line = size_t(info.output_width) * info.output_components;
    std::vector<BYTE> pixels(line * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW p = pixels.data() + line * info.output_scanline;
        jpeg_read_scanlines(&info, &p, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

// Gives each test an initialised record and a private home directory path. A test usually calls
// read_params first, because read_image takes the image size from the JPG fields that call leaves
// in props.
class JpegRead : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ijlInit(&props), IJL_OK);
        // The process id keeps test processes running at the same time apart. The directory is not
        // created here; tests that need files do that.
        home = std::filesystem::temp_directory_path() / ("velm_jpeg_" + std::to_string(::getpid()));
        setenv("VELMORA_HOME", home.c_str(), 1);
    }
    void TearDown() override {
        // Expects the record to be still initialised, so a test must not free props itself.
        EXPECT_EQ(ijlFree(&props), IJL_OK);
        std::filesystem::remove_all(home);
    }
    // props keeps a pointer into jpeg, so the vector must outlive the later read_image call.
    IJLERR read_params(std::vector<BYTE>& jpeg) {
        props.JPGBytes = jpeg.data();
        props.JPGSizeBytes = DWORD(jpeg.size());
        return ijlRead(&props, IJL_JBUFF_READPARAMS);
    }
    // Describes a bitmap as the player does and reads the whole image into it.
    IJLERR read_image(std::vector<BYTE>& dib, DWORD channels, IJL_COLOR colour, int height_sign) {
        props.DIBWidth = props.JPGWidth;
        props.DIBHeight = height_sign * int(props.JPGHeight);
        props.DIBChannels = channels;
        props.DIBColor = colour;
        // Pads rows to a multiple of 4 bytes. 13 pixels of 3 channels take 39 bytes and need 1
        // more; 13 of one channel need 3. The outer remainder turns 4 into 0 for rows that already
        // fit.
        props.DIBPadBytes = (4 - props.JPGWidth * channels % 4) % 4;
        // The 0xEE filling lets a test see which bytes the decoder left alone.
        dib.assign((props.JPGWidth * channels + props.DIBPadBytes) * props.JPGHeight, 0xEE);
        props.DIBBytes = dib.data();
        return ijlRead(&props, IJL_JBUFF_READWHOLEIMAGE);
    }

    JPEG_CORE_PROPERTIES props{};
    std::filesystem::path home;
};

TEST_F(JpegRead, DecodesIntoPaddedRowsInEitherOrder) {
    // Covers both row orders, both colour orders, grey expanded to three channels and grey kept as
    // one.
    struct Case {
        int components;
        DWORD channels;
        IJL_COLOR colour;
        int height_sign;
    } cases[] = {
        {3, 3, IJL_BGR, -1}, {3, 3, IJL_BGR, 1}, {3, 3, IJL_RGB, 1},
        {1, 3, IJL_BGR, -1}, {1, 1, IJL_G, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.components << " components into " << c.channels << " channels, colour "
                     << c.colour << ", height sign " << c.height_sign);
        // A width of 13 makes the padding nonzero with one channel and with three.
        auto jpeg = encode(13, 6, c.components);
        ASSERT_EQ(read_params(jpeg), IJL_OK);
        EXPECT_EQ(props.JPGChannels, DWORD(c.components));
        EXPECT_EQ(props.JPGColor, c.components == 3 ? IJL_YCBCR : IJL_G);
        std::vector<BYTE> dib;
        ASSERT_EQ(read_image(dib, c.channels, c.colour, c.height_sign), IJL_OK);

        // The reference is RGB or grey, top line first and unpadded, so the loops below translate
        // both row position and channel order.
        auto want = reference(jpeg, c.channels == 1 ? JCS_GRAYSCALE : JCS_RGB);
        const size_t line = 13 * c.channels + props.DIBPadBytes;
        for (size_t y = 0; y < 6; ++y) {
            const BYTE* row = dib.data() + line * (c.height_sign < 0 ? 5 - y : y);
            for (size_t x = 0; x < 13; ++x)
                for (size_t k = 0; k < c.channels; ++k) {
                    // Grey pixels of an RGB reference have three equal samples.
                    const size_t ref_channels = c.channels == 1 ? 1 : 3;
                    // The reference holds RGB, so sample k of a BGR pixel is its sample 2 - k: k =
                    // 0, blue, is compared with sample 2.
                    const size_t from = c.colour == IJL_BGR ? 2 - k : k;
                    ASSERT_EQ(row[x * c.channels + k], want[(y * 13 + x) * ref_channels + from])
                        << x << "," << y;
                }
            for (size_t pad = 13 * c.channels; pad < line; ++pad)
                EXPECT_EQ(row[pad], 0xEE) << "pad bytes are left alone";
        }
    }
}

TEST_F(JpegRead, ReadsAFileByItsWindowsName) {
    auto jpeg = encode(8, 4, 3);
    // The name c:\pics\a.jpg is expected to resolve to drive_c/pics/a.jpg below VELMORA_HOME.
    std::filesystem::create_directories(home / "drive_c" / "pics");
    std::ofstream(home / "drive_c" / "pics" / "a.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    props.JPGFile = "c:\\pics\\a.jpg";
    ASSERT_EQ(ijlRead(&props, IJL_JFILE_READPARAMS), IJL_OK);
    EXPECT_EQ(props.JPGWidth, 8u);
    EXPECT_EQ(props.JPGHeight, 4u);
    // 8 pixels of 3 bytes make 24, already a multiple of 4, so no padding is needed. The channel
    // count and BGR order are the defaults from ijlInit.
    std::vector<BYTE> dib(8 * 3 * 4);
    props.DIBBytes = dib.data();
    props.DIBWidth = 8;
    props.DIBHeight = -4;
    EXPECT_EQ(ijlRead(&props, IJL_JFILE_READWHOLEIMAGE), IJL_OK);
    props.JPGFile = "c:\\pics\\missing.jpg";
    EXPECT_EQ(ijlRead(&props, IJL_JFILE_READPARAMS), IJL_INVALID_FILENAME);
}

// A device, a pipe or a file larger than the reader's cap is refused before its bytes are read.
TEST_F(JpegRead, FilesThatAreNotRegularOrTooLargeAreRefusedUnread) {
    std::filesystem::create_directories(home);
    const auto pipe = home / "pipe.jpg";
    // The pipe has no writer, so a plain blocking open for reading would hang the test instead of
    // returning an error.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto huge = home / "huge.jpg";
    const auto jpeg = encode(8, 4, 3);
    // The file starts with a valid JPEG, so its size is what must cause the refusal, not its
    // content.
    std::ofstream(huge, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    // 3 GiB, well above the reader's 256 MiB cap.
    std::filesystem::resize_file(huge, uint64_t(3) << 30); // sparse: nothing is written
    struct Case {
        std::string name;
        IJLERR result;
    } cases[] = {
        {"/dev/zero", IJL_INVALID_FILENAME},
        {pipe.string(), IJL_INVALID_FILENAME},
        {home.string(), IJL_INVALID_FILENAME},
        {huge.string(), IJL_MEMORY_ERROR},
    };
    for (const Case& c : cases) {
        // The pointer is borrowed from the case's string, which lives until the loop is over.
        props.JPGFile = c.name.c_str();
        EXPECT_EQ(ijlRead(&props, IJL_JFILE_READPARAMS), c.result) << c.name;
    }
}

// Each damage comes back as an error; none ends the process.
TEST_F(JpegRead, CorruptJpegsFailWithAnError) {
    const auto good = encode(64, 32, 3);
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"empty", {}},
        {"not a JPEG", std::vector<BYTE>(100, 0x42)},
        {"header only", std::vector<BYTE>(good.begin(), good.begin() + 200)},
        {"truncated scan", std::vector<BYTE>(good.begin(), good.begin() + good.size() * 3 / 4)},
        {"garbage scan", good},
    };
    // Starts halfway through the file, beyond the headers, and spares the last two bytes, the
    // end-of-image marker. Index 4 is the "garbage scan" case, so the order of the table matters.
    for (size_t i = good.size() / 2; i < good.size() - 2; ++i)
        cases[4].bytes[i] = 0xFF; // markers where entropy-coded data should be
    for (auto& c : cases) {
        // A fresh record per case keeps the fields of one damaged file from affecting the next.
        JPEG_CORE_PROPERTIES p;
        ASSERT_EQ(ijlInit(&p), IJL_OK);
        p.JPGBytes = c.bytes.data();
        p.JPGSizeBytes = DWORD(c.bytes.size());
        IJLERR result = ijlRead(&p, IJL_JBUFF_READPARAMS);
        // Damage in the scan can leave the header readable, so the parameter read may succeed; the
        // whole-image read must then fail.
        if (result == IJL_OK) {
            std::vector<BYTE> dib(size_t(p.JPGWidth) * 3 * p.JPGHeight);
            p.DIBBytes = dib.data();
            p.DIBWidth = p.JPGWidth;
            p.DIBHeight = -int(p.JPGHeight);
            result = ijlRead(&p, IJL_JBUFF_READWHOLEIMAGE);
        }
        // Relies on the error codes being negative, so the test does not fix which error a given
        // damage yields.
        EXPECT_LT(result, 0) << c.what;
        EXPECT_EQ(ijlFree(&p), IJL_OK);
    }
}

// A header may claim any size: the bitmap is checked before a byte of it is written.
TEST_F(JpegRead, HugeOrMismatchedBitmapsAreRefusedUntouched) {
    auto jpeg = encode(16, 16, 3);
    // The frame header (FFC0): length(2) precision(1) height(2) width(2).
    size_t sof = 2;
    // Starts after the two-byte start-of-image marker and looks for the byte pair itself, without
    // following segment lengths.
    while (!(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0))
        ++sof;
    // From the marker, the length is at +2, the precision at +4, the height at +5 and the width at
    // +7, high byte first. 0xEA60 is 60000.
    jpeg[sof + 5] = 0xEA, jpeg[sof + 6] = 0x60; // 60000 lines
    jpeg[sof + 7] = 0xEA, jpeg[sof + 8] = 0x60; // of 60000 pixels
    // Reading the parameters succeeds, since no bitmap is involved yet.
    ASSERT_EQ(read_params(jpeg), IJL_OK);
    EXPECT_EQ(props.JPGWidth, 60000u);
    EXPECT_EQ(props.JPGHeight, 60000u);
    // Far too small for the claimed image, and filled with a known value so that a stray write
    // shows up in the final comparison.
    std::vector<BYTE> dib(64, 0xEE);
    props.DIBBytes = dib.data();
    // These dimensions match the header, so the refusal comes from the total size: 60000 x 3 x
    // 60000 bytes is 10.8 billion.
    props.DIBWidth = 60000;
    props.DIBHeight = -60000;
    EXPECT_EQ(ijlRead(&props, IJL_JBUFF_READWHOLEIMAGE), IJL_INVALID_JPEG_PROPERTIES);
    // Now the size is small but disagrees with the header, which gives the same error code by the
    // other check.
    props.DIBWidth = 15;
    props.DIBHeight = 16;
    EXPECT_EQ(ijlRead(&props, IJL_JBUFF_READWHOLEIMAGE), IJL_INVALID_JPEG_PROPERTIES);
    EXPECT_EQ(dib, std::vector<BYTE>(64, 0xEE));
}

// Runs without the fixture because it needs a record that ijlInit has not seen. The zeroed record
// has a null jprops, which is what marks it as not set up.
TEST(JpegLibrary, RecordsNotSetUpAreRefused) {
    JPEG_CORE_PROPERTIES p{};
    EXPECT_EQ(ijlRead(&p, IJL_JBUFF_READPARAMS), IJL_NOT_INITIALISED);
    EXPECT_EQ(ijlInit(nullptr), IJL_INVALID_PTR);
    ASSERT_EQ(ijlInit(&p), IJL_OK);
    // Now initialised, the record gets past the first check and fails on its null JPGBytes
    // instead.
    EXPECT_EQ(ijlRead(&p, IJL_JBUFF_READPARAMS), IJL_INVALID_PTR);
    EXPECT_EQ(ijlFree(&p), IJL_OK);
    // The first ijlFree cleared jprops, so the second one is refused rather than deleting the
    // state twice.
    EXPECT_EQ(ijlFree(&p), IJL_NOT_INITIALISED);
}

} // namespace

// Kit frames as the toolbox's band planes and in a MAT-file read back with matio.
#include "arrays/arrays.h"

#include <gtest/gtest.h>
#include <matio.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

namespace kit = ::imaqkit;
using velm::imaqhost::FrameArrays;
using velm::imaqkit::Frame;
using velm::imaqkit::FramePtr;

// Checks how kit frames become arrays and how those arrays survive a MAT-file. Small frames with
// known bytes go through to_arrays, whose bands, times and counts are compared with values worked
// out by hand. The file test then writes the arrays and reads them back with matio, independently
// of the writer.
FramePtr frame(int type, int width, int height, const std::vector<uint8_t>& image, double time) {
    FramePtr f(Frame::make(type, width, height));
    EXPECT_TRUE(f && f->setImage(image.data(), width, height, 0, 0));
    f->setTime(time);
    return f;
}

// Two 2 x 2 frames: blue, green, red pixels (b, g, r) = (10p, 10p+1, 10p+2) for pixel p in row
// order; and Y0 Cb Y1 Cr rows.
std::vector<FramePtr> two_frames() {
    std::vector<FramePtr> frames;
    frames.push_back(frame(kit::frametypes::BGR24_PACKED, 2, 2,
                           {0, 1, 2, 10, 11, 12, 20, 21, 22, 30, 31, 32}, 5.25));
    frames.push_back(
        frame(kit::frametypes::YCBYCR16_PACKED, 2, 2, {100, 50, 101, 60, 102, 51, 103, 61}, 5.75));
    return frames;
}

TEST(FrameArrays, BandsAreRedGreenBlueOrLumaAndRepeatedChromaColumnMajor) {
    const FrameArrays a = velm::imaqhost::to_arrays(two_frames());
    ASSERT_EQ(a.count, 2u);
    // Two frames of 2 rows, 2 columns and 3 bands make 24 bytes. The arguments of at() are row,
    // column, band and frame.
    ASSERT_EQ(a.data.size(), 2u * 2 * 3 * 2);
    // Pixel (y 1, x 0) is pixel 2: b 20, g 21, r 22.
    EXPECT_EQ(a.at(1, 0, 0, 0), 22);
    EXPECT_EQ(a.at(1, 0, 1, 0), 21);
    EXPECT_EQ(a.at(1, 0, 2, 0), 20);
    EXPECT_EQ(a.data[1], 22) << "column-major: y varies fastest";
    // Second row of the 2-byte frame: Y 102 and 103, Cb 51 and Cr 61 for both.
    EXPECT_EQ(a.at(1, 0, 0, 1), 102);
    EXPECT_EQ(a.at(1, 1, 0, 1), 103);
    EXPECT_EQ(a.at(1, 1, 1, 1), 51);
    EXPECT_EQ(a.at(1, 1, 2, 1), 61);
    // Times count from the first frame: 5.25 becomes 0 and 5.75 becomes 0.5.
    EXPECT_EQ(a.times, (std::vector<double>{0.0, 0.5}));
}

TEST(FrameArrays, FramesOfAnotherSizeAreLeftOutAndCounted) {
    auto frames = two_frames();
    // One row high where the frames before it have two, so it cannot share their array. It must
    // add to other_size and not to count.
    frames.push_back(frame(kit::frametypes::YCBYCR16_PACKED, 2, 1, {1, 2, 3, 4}, 6));
    const FrameArrays a = velm::imaqhost::to_arrays(frames);
    EXPECT_EQ(a.count, 2u);
    EXPECT_EQ(a.other_size, 1u);
}

struct MatFree {
    // matio allocates the variable, so it has to be released by matio. unique_ptr does not call
    // this for a null pointer.
    void operator()(matvar_t* v) const { Mat_VarFree(v); }
};
using Var = std::unique_ptr<matvar_t, MatFree>;

Var read_variable(const std::string& file, const char* name) {
    mat_t* mat = Mat_Open(file.c_str(), MAT_ACC_RDONLY);
    if (!mat)
        return nullptr;
    // Mat_VarRead reads the data into memory, so the variable stays usable after the file is
    // closed. A name that is not in the file gives null, which the callers assert on.
    Var var(Mat_VarRead(mat, name));
    Mat_Close(mat);
    return var;
}

TEST(FrameArrays, MatFileHoldsTheArraysAndKeepsOtherVariables) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/velm_imaq_mat_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string file = std::string(dir) + "/frames.mat";
    const FrameArrays a = velm::imaqhost::to_arrays(two_frames());
    std::string error;
    // The first write creates the file, the second adds a variable beside the first, and the third
    // writes an existing name again. The loop below then expects both names intact.
    ASSERT_TRUE(velm::imaqhost::write_mat_file(file, "rgb", a, error)) << error;
    ASSERT_TRUE(velm::imaqhost::write_mat_file(file, "again", a, error)) << error;
    ASSERT_TRUE(velm::imaqhost::write_mat_file(file, "rgb", a, error)) << "replaces it";

    for (const char* name : {"rgb", "again"}) {
        Var frames = read_variable(file, name);
        ASSERT_TRUE(frames) << name;
        EXPECT_EQ(frames->class_type, MAT_C_UINT8);
        // Fatal on a mismatch, since the next check reads four entries of dims.
        ASSERT_EQ(frames->rank, 4);
        EXPECT_EQ(std::vector<size_t>(frames->dims, frames->dims + 4),
                  (std::vector<size_t>{2, 2, 3, 2}));
        const auto* data = static_cast<const uint8_t*>(frames->data);
        // MAT-files are column-major like FrameArrays, so the bytes compare directly without
        // reordering.
        EXPECT_EQ(std::vector<uint8_t>(data, data + a.data.size()), a.data);
        // The times are stored as a variable of their own, named after the frames: "rgb" has
        // "rgb_times".
        Var times = read_variable(file, (std::string(name) + "_times").c_str());
        ASSERT_TRUE(times);
        EXPECT_EQ(static_cast<const double*>(times->data)[1], 0.5);
    }
    // Arrays without a frame are refused instead of being written as an empty variable.
    EXPECT_FALSE(velm::imaqhost::write_mat_file(file, "none", FrameArrays{}, error));
    std::filesystem::remove_all(dir);
}

} // namespace

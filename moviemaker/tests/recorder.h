// What the tests of the exports share: a fixture with a temporary home and a short hand-off wait
// that releases its recordings, and frame sizes and patterns for each pixel code.
#pragma once

#include "TalMovieMaker.h"

#include "velm/testsupport/testsupport.h"
#include "velm/win32/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

extern "C" void VelmMovieMakerSetWaitLimit(DWORD milliseconds);

namespace moviemaker_test {

class Recorder : public ::testing::Test {
protected:
    void SetUp() override { VelmMovieMakerSetWaitLimit(300); }
    void TearDown() override {
        for (UINT id : ids)
            TalMovieMakerRelease(id);
        VelmMovieMakerSetWaitLimit(10000);
    }
    UINT init(int width, int height, double fps, UINT code = MOVIE_PIXEL_RGB24) {
        UINT id = 0;
        EXPECT_EQ(TalMovieMakerInitEx(width, height, fps, &code, &id), S_OK);
        ids.push_back(id);
        return id;
    }
    void release(UINT id) {
        TalMovieMakerRelease(id);
        std::erase(ids, id);
    }
    std::filesystem::path file(const char* name) { return velm::win32::drive_c() / name; }

    velm::testsupport::TempHome home{"movie"};
    std::vector<UINT> ids;
};

inline int BitsOf(UINT code) {
    return code == MOVIE_PIXEL_RGB24   ? 24
           : code == MOVIE_PIXEL_RGB32 ? 32
           : code == MOVIE_PIXEL_GRAY8 ? 8
                                       : 16;
}

// Rows padded to four bytes, as the caller hands them over.
inline size_t FrameBytes(int width, int height, UINT code) {
    return size_t((width * BitsOf(code) + 31) / 32 * 4) * size_t(std::abs(height));
}

inline std::vector<uint8_t> Pattern(size_t bytes, int n) {
    std::vector<uint8_t> v(bytes);
    for (size_t i = 0; i < bytes; ++i)
        v[i] = uint8_t((i * 7 + size_t(n) * 31 + i / 97) & 0xFF);
    return v;
}

} // namespace moviemaker_test

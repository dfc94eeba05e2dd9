// The file writers take Windows names: ".." never climbs above drive C:.
#include "ORVSDI.h"
#include "decode_reference.h"
#include "velm/testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class WriterPaths : public ::testing::Test {
protected:
    velm::testsupport::TempHome temp_{"sdk"};

    // Three levels below the test's directory, so that an escape would still land inside it.
    void SetUp() override {
        // Drive C: is then h1/h2/drive_c. If the three ".." of "C:\..\..\..\escape.lut" were
        // followed literally, they would climb through h2 and h1 to the temporary directory
        // itself, where the recursive search below still finds the file.
        home_ = temp_.path() / "h1" / "h2";
        fs::create_directories(home_);
        setenv("VELMORA_HOME", home_.c_str(), 1);
    }

    // Expects the writer's file directly below drive C: and no other file anywhere.
    void expect_only_below_drive(const std::string& leaf, const std::string& what) {
        const fs::path want = home_ / "drive_c" / leaf;
        EXPECT_TRUE(fs::exists(want)) << what;
        for (const auto& entry : fs::recursive_directory_iterator(temp_.path())) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(entry.path(), want) << what;
            }
        }
        // The A and W forms of a writer produce the same leaf, so a file left behind would let the
        // second one pass without writing anything. It would also count as a stray file for the
        // next name.
        fs::remove(want);
    }

    fs::path home_;
};

TEST_F(WriterPaths, DotDotStopsAtTheDriveRoot) {
    const ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 16, 2);
    // Each of the 2 lines holds 32 samples because a 4:2:2 pixel takes one luma and one chroma
    // sample: 16 pixels x 2.
    const std::vector<uint8_t> raw =
        ref::pack_10bit(ref::Samples(2, std::vector<uint16_t>(32, 512)), 16);
    ORVSDI_LUT lut{};
    using Writer = std::function<BYTE(const std::string&, const std::u16string&)>;
    // The lambdas hold lut, cd and raw by reference, so those must outlive this table. Each one
    // uses only the narrow or the wide name.
    const std::pair<const char*, Writer> writers[] = {
        {"lut", [&](auto& a, auto&) { return ORVSDI_WriteLUTFileA(&lut, a.c_str()); }},
        {"lut", [&](auto&, auto& w) { return ORVSDI_WriteLUTFileW(&lut, w.c_str()); }},
        {"bmp",
         [&](auto& a, auto&) {
             return ORVSDI_SaveRawToBMPFileA(&cd, raw.data(), a.c_str(), nullptr, nullptr);
         }},
        {"bmp",
         [&](auto&, auto& w) {
             return ORVSDI_SaveRawToBMPFileW(&cd, raw.data(), w.c_str(), nullptr, nullptr);
         }},
        {"jpg",
         [&](auto& a, auto&) {
             return ORVSDI_SaveRawToJPGFileA(&cd, raw.data(), a.c_str(), 90, nullptr, nullptr);
         }},
        {"jpg",
         [&](auto&, auto& w) {
             return ORVSDI_SaveRawToJPGFileW(&cd, raw.data(), w.c_str(), 90, nullptr, nullptr);
         }},
        {"tif",
         [&](auto& a, auto&) {
             return ORVSDI_SaveRawToTIFFFileA(&cd, raw.data(), a.c_str(), 0, nullptr, nullptr);
         }},
        {"tif",
         [&](auto&, auto& w) {
             return ORVSDI_SaveRawToTIFFFileW(&cd, raw.data(), w.c_str(), 0, nullptr, nullptr);
         }},
    };
    // The names cover more ".." than there are levels, a step through a directory the test never
    // creates, a path without a drive letter, and forward slashes with a lower-case drive. In the
    // last, the first ".." cancels d and the other two stay at the root, giving C:\slashes.
    for (const char* stem : {"C:\\..\\..\\..\\escape", "C:\\nodir\\..\\nodir", "\\..\\..\\rooted",
                             "c:/d/../../../slashes"}) {
        for (const auto& [ext, write] : writers) {
            const std::string name = std::string(stem) + "." + ext;
            EXPECT_EQ(write(name, std::u16string(name.begin(), name.end())), 0) << name;
            // Either separator ends the directory part, so "c:/d/../../../slashes.bmp" gives
            // "slashes.bmp".
            const std::string leaf = name.substr(name.find_last_of("\\/") + 1);
            expect_only_below_drive(leaf, name);
        }
    }
}

} // namespace

// The simulated host's parts that need no module: the TIFF file of a grab, the emulated
// asynchronous queue and the command line.
#include "host/host.h"
#include "program/command_line.h"
#include "tiff/tiff.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <filesystem>

namespace {

using namespace velm::halconhost;

// Three images of w x h whose plane c holds c * 100 + row.
Images planes(int32_t w, int32_t h) {
    // Every row of every plane gets its own value, for example 202 for row 2 of plane 2, so
    // swapped planes or rows show up. The values must fit a byte, which limits h to 56.
    HAcqImage made[3] = {};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(HNewImage(nullptr, &made[c], HACQ_BYTE_IMAGE, w, h), HACQ_OK);
        for (int32_t row = 0; row < h; ++row)
            std::memset(made[c].plane + size_t(row) * size_t(w), c * 100 + row, size_t(w));
    }
    Images images;
    images.adopt(made, 3);
    return images;
}

// A three-sample picture whose samples are the planes in the order delivered.
TEST(HostTiff, ThePlanesBecomeTheSamplesInOrder) {
    // The process id keeps test runs at the same time from sharing a file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("velm_halcon_tiff_" + std::to_string(getpid()) + ".tif");
    std::string error;
    ASSERT_TRUE(write_tiff(file.string(), planes(5, 3), error)) << error;
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    // An ASSERT, because everything below needs the open file.
    ASSERT_TRUE(tiff);
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0, planar = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &planar);
    EXPECT_EQ(width, 5u);
    EXPECT_EQ(height, 3u);
    EXPECT_EQ(samples, 3);
    EXPECT_EQ(bits, 8);
    // The line has the size libtiff reports, which depends on whether the samples are stored apart
    // or interleaved.
    std::vector<uint8_t> line(TIFFScanlineSize(tiff));
    for (uint16_t s = 0; s < 3; ++s)
        for (uint32_t row = 0; row < 3; ++row) {
            // The sample argument picks a plane only in the separate layout; with interleaved
            // samples one line holds all three.
            ASSERT_EQ(
                TIFFReadScanline(tiff, line.data(), row, planar == PLANARCONFIG_SEPARATE ? s : 0),
                1);
            // Checks the last pixel of the row, column 4. In a separate plane that is byte 4;
            // interleaved, sample 1 of it is byte 3 * 4 + 1 = 13.
            const uint8_t got = planar == PLANARCONFIG_SEPARATE ? line[4] : line[3 * 4 + s];
            EXPECT_EQ(got, s * 100 + row) << "sample " << s << " row " << row;
        }
    TIFFClose(tiff);
    std::filesystem::remove(file);

    // The file was removed above, so its absence afterwards shows that a refused grab creates
    // nothing.
    EXPECT_FALSE(write_tiff(file.string(), Images{}, error));
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A grab function that hands out numbered one-pixel images.
AsyncEmulator::GrabFunction counting(std::atomic<int>& next) {
    // The counter is captured by reference and must outlive the emulator that holds this function.
    return [&next](Images& images) {
        HAcqImage made{};
        if (HNewImage(nullptr, &made, HACQ_BYTE_IMAGE, 1, 1) != HACQ_OK)
            return HACQ_ERR_NO_MEMORY;
        // The number is the pixel's value, which lets a test tell which grab an image came from.
        made.plane[0] = uint8_t(next++);
        images.adopt(&made, 1);
        return HACQ_OK;
    };
}

TEST(HostAsyncEmulation, ImagesComeInOrderAndTooOldOnesAreDropped) {
    // Declared before the emulator, so these are destroyed after it; its grab function and clock
    // refer to them.
    std::atomic<int> next{0};
    std::atomic<int> stamped{0}; // the thread's clock readings, one a queued grab
    std::atomic<int64_t> now_ms{0};
    const auto start = std::chrono::steady_clock::now();
    // Time stands still until the test changes now_ms, so ages do not depend on how fast the
    // machine is.
    AsyncEmulator emulator(counting(next), 2, [&] {
        ++stamped;
        return start + std::chrono::milliseconds(now_ms.load());
    });
    Images images;
    // A maximum age of -1 takes an image of any age, so the first two pops give images 0 and 1 in
    // order. The ten seconds are only a limit for a thread that is slow to deliver.
    ASSERT_EQ(emulator.pop(images, -1, std::chrono::seconds(10)), HACQ_OK);
    EXPECT_EQ(images[0].plane[0], 0);
    ASSERT_EQ(emulator.pop(images, -1, std::chrono::seconds(10)), HACQ_OK);
    EXPECT_EQ(images[0].plane[0], 1);
    // Two wait in the queue (grabbed at 0 ms); 100 ms on, a third comes once one is taken.
    while (stamped < 4)
        std::this_thread::yield();
    // Moved only after the fourth stamp, so images 2 and 3 both carry 0 ms. At 100 ms they are
    // older than the 50 allowed and are dropped, which leaves image 4 as the answer and a dropped
    // count of 2.
    now_ms = 100;
    ASSERT_EQ(emulator.pop(images, 50, std::chrono::seconds(10)), HACQ_OK);
    EXPECT_EQ(images[0].plane[0], 4);
    EXPECT_EQ(emulator.dropped(), 2u);
}

// The grab function fails each time, so no image ever reaches the queue. The pop must then answer
// the grab's own error, 5312, and leave the images empty.
TEST(HostAsyncEmulation, NoImageInTimeAnswersTheGrabsErrorOrATimeOut) {
    AsyncEmulator failing([](Images&) { return HAcqErr(5312); }, 2,
                          [] { return std::chrono::steady_clock::now(); });
    Images images;
    EXPECT_EQ(failing.pop(images, -1, std::chrono::milliseconds(100)), 5312);
    EXPECT_EQ(images.size(), 0u);
}

TEST(HostCommandLine, OptionsAndErrors) {
    // The arguments are listed without the program's name, and ok tells whether a command is
    // expected. The refused ones cover a missing name, two names, values out of range, a missing
    // value and an unknown option.
    const struct {
        std::vector<const char*> args;
        bool ok;
    } cases[] = {
        {{"Velmora-Halcon90"}, true},
        {{"--version", "3", "--frames", "2", "--emulate-async", "--max-delay", "80", "--spy",
          "--output", "out", "Velmora-Halcon70"},
         true},
        {{}, false},
        {{"a", "b"}, false},
        {{"--version", "5", "x"}, false},
        {{"--frames", "0", "x"}, false},
        {{"--frames"}, false},
        {{"--colour", "rgb", "x"}, false},
    };
    for (const auto& c : cases) {
        // The program's name goes first because the parser starts at argument 1. The const_cast
        // only suits the type of argv, as the parser does not write to the texts.
        std::vector<char*> argv{const_cast<char*>("velm-halcon-host")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        std::string error;
        const auto command = parse_command_line(int(argv.size()), argv.data(), error);
        EXPECT_EQ(command.has_value(), c.ok) << (c.args.empty() ? "" : c.args[0]) << ": " << error;
    }
    // Each value differs from the initial one in Command (3 against 4, 2 against 5, 80 against
    // -1), so an option that was accepted but not stored would fail below.
    std::vector<const char*> args{"velm-halcon-host", "--version",   "3",  "--frames",        "2",
                                  "--emulate-async",  "--max-delay", "80", "Velmora-Halcon70"};
    std::string error;
    const auto command =
        parse_command_line(int(args.size()), const_cast<char**>(args.data()), error);
    // Stops the test here if there is no command, as the lines below dereference it.
    ASSERT_TRUE(command);
    EXPECT_EQ(command->interface_name, "Velmora-Halcon70");
    EXPECT_EQ(command->version, 3);
    EXPECT_EQ(command->frames, 2u);
    EXPECT_TRUE(command->emulate_async);
    EXPECT_EQ(command->max_delay, 80);
}

} // namespace

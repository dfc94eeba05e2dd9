// DMA access, the camera status and the card's converter and lookup table.
#include "grab_fixture.h"

#include "velm_regs.h"

#include <cstring>

namespace {

class AccessAndStatus : public GrabTest {};

// open() has already taken port 0, so the request here raises the count to two and logs that the
// channel is open. SetBufferCount then serves as the probe: it works while the grabber holds
// access and answers NO_ACCESS afterwards, and a second grabber shows when the port becomes free.
TEST_F(AccessAndStatus, DmaAccessIsCountedPerPort) {
    open();
    ASSERT_EQ(sdk().ORVSDI_GetDMAAccess(grabber(), 0), ORVSDI_STATUS_OK);
    EXPECT_TRUE(debugger_.contains(u"Channel 0 already opened"));
    Grabber other(sdk().ORVSDI_Init());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(sdk().ORVSDI_GetDMAAccess(other.get(), 0), ORVSDI_STATUS_ACCESS_DENIED);

    // First of two releases: the count goes from 2 to 1, so the other grabber is still refused.
    EXPECT_EQ(sdk().ORVSDI_ReleaseDMAAccess(grabber(), 0), ORVSDI_STATUS_OK);
    EXPECT_EQ(sdk().ORVSDI_SetBufferCount(grabber(), 0, 3), ORVSDI_STATUS_OK); // still held
    // A count of 2 is refused as a parameter, not as missing access, which again shows that the
    // port is held.
    EXPECT_EQ(sdk().ORVSDI_SetBufferCount(grabber(), 0, 2), ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(sdk().ORVSDI_GetDMAAccess(other.get(), 0), ORVSDI_STATUS_ACCESS_DENIED);

    // The second release brings the count to 0, which frees the port for the other grabber.
    EXPECT_EQ(sdk().ORVSDI_ReleaseDMAAccess(grabber(), 0), ORVSDI_STATUS_OK);
    EXPECT_EQ(sdk().ORVSDI_SetBufferCount(grabber(), 0, 3), ORVSDI_STATUS_NO_ACCESS);
    EXPECT_EQ(sdk().ORVSDI_GetDMAAccess(other.get(), 0), ORVSDI_STATUS_OK);
    // One release too many still answers OK, and the log line is what tells it apart from a real
    // one.
    EXPECT_EQ(sdk().ORVSDI_ReleaseDMAAccess(grabber(), 0), ORVSDI_STATUS_OK);
    EXPECT_TRUE(debugger_.contains(u"Channel 0 has not been open"));

    // The other port is counted on its own; a refused request leaves the count unchanged.
    EXPECT_EQ(sdk().ORVSDI_GetDMAAccess(other.get(), 1), ORVSDI_STATUS_OK);
    EXPECT_EQ(sdk().ORVSDI_GetDMAAccess(grabber(), 1), ORVSDI_STATUS_ACCESS_DENIED);
    // Had the refused request been counted, this call would get past the access check.
    EXPECT_EQ(sdk().ORVSDI_SetBufferCount(grabber(), 1, 3), ORVSDI_STATUS_NO_ACCESS);
}

TEST_F(AccessAndStatus, CameraStatusOfTheBoardOnEitherPort) {
    enable_driver_log();
    open();
    for (BYTE port : {0, 1}) {
        ORVSDI_CameraStatus status;
        // The 0xEE pattern makes a byte that the call leaves alone visible, as bReserved shows
        // below.
        std::memset(&status, 0xEE, sizeof(status));
        ASSERT_EQ(sdk().ORVSDI_GetCameraStatus(grabber(), port, &status), ORVSDI_STATUS_OK);
        EXPECT_EQ(status.Standard, 10u) << "1080i50";
        EXPECT_EQ(status.Mode, DWORD(CAMERA_MODE_INTERLACED));
        EXPECT_EQ(status.Rate, 50);
        EXPECT_EQ(status.bReserved, 0xEE); // not written
        EXPECT_EQ(status.Width, 1920);
        EXPECT_EQ(status.Height, 1080);
        EXPECT_EQ(status.Flags, CAMERA_FLAG_LOCKED | CAMERA_FLAG_AUDIO_PRESENT);
        // 7 is neither answer, so a call that wrote nothing would fail the comparison.
        BYTE connected = 7;
        ASSERT_EQ(sdk().ORVSDI_IsCameraConnected(grabber(), port, &connected), ORVSDI_STATUS_OK);
        EXPECT_EQ(connected, 1);
    }
    // A request of channel 1 would have made the driver read the receiver through channel 0.
    EXPECT_FALSE(debugger_.contains(u"Invalid Channel")) << debugger_.text();

    board().set_signal(false);
    // The loss of signal has to reach the driver before the status is read, hence the wait.
    ASSERT_TRUE(velm::kernel::test::wait_idle(0));
    ORVSDI_CameraStatus status{};
    ASSERT_EQ(sdk().ORVSDI_GetCameraStatus(grabber(), 0, &status), ORVSDI_STATUS_OK);
    EXPECT_EQ(status.Flags, 0);
    EXPECT_EQ(status.Rate, 0);
    BYTE connected = 7;
    ASSERT_EQ(sdk().ORVSDI_IsCameraConnected(grabber(), 0, &connected), ORVSDI_STATUS_OK);
    EXPECT_EQ(connected, 0);

    EXPECT_EQ(sdk().ORVSDI_GetCameraStatus(grabber(), 0, nullptr), ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(debugger_.contains(u"pCameraStatus is NULL"));
    EXPECT_EQ(sdk().ORVSDI_IsCameraConnected(grabber(), 2, &connected),
              ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(debugger_.contains(u"Invalid port 2"));
}

// Rate is a whole number, so 29.97 is reported as 30.
TEST_F(AccessAndStatus, RatesOfProgressiveStandards) {
    const struct {
        const char* standard;
        BYTE rate;
    } cases[] = {{"1080p24", 24}, {"1080p29.97", 30}, {"720p60", 60}};
    for (const auto& c : cases) {
        // The previous grabber goes before open() sets up the next standard.
        grabber_.reset();
        open({.standard = c.standard});
        ORVSDI_CameraStatus status{};
        ASSERT_EQ(sdk().ORVSDI_GetCameraStatus(grabber(), 0, &status), ORVSDI_STATUS_OK);
        EXPECT_EQ(status.Rate, c.rate) << c.standard;
        EXPECT_EQ(status.Mode, DWORD(CAMERA_MODE_PROGRESSIVE)) << c.standard;
    }
}

// The card keeps coefficients in steps of 1/256 with the fraction cut off: 1.164 x 256 = 297.98 is
// read back as 297 / 256. Such quotients are exact in a float, so plain equality works here.
TEST_F(AccessAndStatus, ConverterRoundTripThroughTheCard) {
    open();
    ORVSDI_CSC csc{};
    ASSERT_EQ(sdk().ORVSDI_GetDefaultColorSpaceConverterParams(&csc, 0), ORVSDI_STATUS_OK);
    csc.RedOffset = -5;
    ASSERT_EQ(sdk().ORVSDI_SetColorSpaceConverterParams(grabber(), 0, &csc), ORVSDI_STATUS_OK);

    ORVSDI_CSC back{};
    ASSERT_EQ(sdk().ORVSDI_GetColorSpaceConverterParams(grabber(), 0, &back), ORVSDI_STATUS_OK);
    EXPECT_EQ(back.YOff, 64);
    EXPECT_EQ(back.CrOff, 512);
    EXPECT_EQ(back.CbOff, 512);
    EXPECT_EQ(back.Y1, 297 / 256.0f);
    EXPECT_EQ(back.R1, 408 / 256.0f);
    EXPECT_EQ(back.G1, 208 / 256.0f);
    EXPECT_EQ(back.G2, 100 / 256.0f);
    EXPECT_EQ(back.B1, 516 / 256.0f);
    EXPECT_EQ(back.RedGain, 1.0f);
    EXPECT_EQ(back.GreenGain, 1.0f);
    EXPECT_EQ(back.BMax, 255);
    EXPECT_EQ(back.RedOffset, -5);
    EXPECT_EQ(back.GreenOffset, 0);

    // On the card the offset is sign-magnitude: REG_RGB_GAIN bits 32-39.
    ASSERT_EQ(sdk().noexp_ORVSDI_GetTesterAccess(grabber()), ORVSDI_STATUS_OK);
    ULONGLONG gains = 0;
    ASSERT_EQ(sdk().noexp_ORVSDI_ReadConf(grabber(), 0, REG_RGB_GAIN, &gains), ORVSDI_STATUS_OK);
    // -5 is the sign bit 0x80 plus the magnitude 5, so 0x85; two's complement would give 0xFB.
    EXPECT_EQ((gains >> 32) & 0xFF, 0x85u);

    EXPECT_EQ(sdk().ORVSDI_GetDefaultColorSpaceConverterParams(nullptr, 0),
              ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(sdk().ORVSDI_SetColorSpaceConverterParams(grabber(), 0, nullptr),
              ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(debugger_.contains(u"pCSC is NULL"));
}

TEST_F(AccessAndStatus, LookupTableOnPort0) {
    open();
    ORVSDI_LUT lut{};
    // Three different ramps, so exchanged channels would show: entry 10 holds 245, 5 and 10. The
    // fourth byte is the index itself.
    for (unsigned i = 0; i < 256; ++i)
        lut.Entries[i] = {BYTE(255 - i), BYTE(i / 2), BYTE(i), BYTE(i)};
    ASSERT_EQ(sdk().ORVSDI_SetLUT(grabber(), 0, &lut), ORVSDI_STATUS_OK);
    ORVSDI_LUT back{};
    ASSERT_EQ(sdk().ORVSDI_GetLUT(grabber(), 0, &back), ORVSDI_STATUS_OK);
    EXPECT_EQ(std::memcmp(&back, &lut, sizeof(lut)), 0);

    // Clearing leaves the identity table, not zeros: entry i gives i for all three colours.
    ASSERT_EQ(sdk().ORVSDI_ClearLUT(grabber(), 0), ORVSDI_STATUS_OK);
    ASSERT_EQ(sdk().ORVSDI_GetLUT(grabber(), 0, &back), ORVSDI_STATUS_OK);
    for (unsigned i = 0; i < 256; ++i) {
        const ORVSDI_LUTEntry e = back.Entries[i];
        ASSERT_TRUE(e.Output_B == i && e.Output_G == i && e.Output_R == i && e.Input == i) << i;
    }

    BYTE enabled = 7;
    // A nonzero argument such as 7 is read back as 1.
    ASSERT_EQ(sdk().ORVSDI_EnableLUT(grabber(), 0, 7), ORVSDI_STATUS_OK);
    ASSERT_EQ(sdk().ORVSDI_IsLUTEnable(grabber(), 0, &enabled), ORVSDI_STATUS_OK);
    EXPECT_EQ(enabled, 1);
    ASSERT_EQ(sdk().ORVSDI_EnableLUT(grabber(), 0, 0), ORVSDI_STATUS_OK);
    ASSERT_EQ(sdk().ORVSDI_IsLUTEnable(grabber(), 0, &enabled), ORVSDI_STATUS_OK);
    EXPECT_EQ(enabled, 0);
}

// The card has one converter and one table, reached through port 0.
TEST_F(AccessAndStatus, ConverterAndTableRefusePort1) {
    open();
    ORVSDI_LUT lut;
    std::memset(&lut, 0x5A, sizeof(lut));
    ORVSDI_CSC csc{};
    BYTE enabled = 0;
    // The calls run in list order while the array is initialised, so the log already holds their
    // messages when the loop below compares the statuses.
    const struct {
        const char* call;
        BYTE status;
    } cases[] = {
        {"GetLUT", sdk().ORVSDI_GetLUT(grabber(), 1, &lut)},
        {"SetLUT", sdk().ORVSDI_SetLUT(grabber(), 1, &lut)},
        {"ClearLUT", sdk().ORVSDI_ClearLUT(grabber(), 1)},
        {"EnableLUT", sdk().ORVSDI_EnableLUT(grabber(), 1, 1)},
        {"IsLUTEnable", sdk().ORVSDI_IsLUTEnable(grabber(), 1, &enabled)},
        {"GetCSC", sdk().ORVSDI_GetColorSpaceConverterParams(grabber(), 1, &csc)},
        {"SetCSC", sdk().ORVSDI_SetColorSpaceConverterParams(grabber(), 1, &csc)},
        {"GetLUT NULL", sdk().ORVSDI_GetLUT(grabber(), 1, nullptr)}, // the port comes first
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.status, ORVSDI_STATUS_NOT_SUPPORTED) << c.call;
    // One message per refused call, eight in all, including the call with the null table.
    EXPECT_EQ(debugger_.count(u"Port function not supported on port 1"), std::size(cases));
    EXPECT_EQ(lut.Entries[17].Output_R, 0x5A); // untouched
    // A port that does not exist and a null grabber give a different status from port 1; the null
    // grabber is found out before the port.
    EXPECT_EQ(sdk().ORVSDI_GetLUT(grabber(), 2, &lut), ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(sdk().ORVSDI_GetLUT(nullptr, 1, &lut), ORVSDI_STATUS_INVALID_PARAMETER);
}

} // namespace

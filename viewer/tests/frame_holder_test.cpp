// The frame holder's sizes: raw lines and copies by format, mode and transfer, the decode's
// input, audio block bytes, and copying for the histogram.
#include "live/frame_holder.h"

#include <gtest/gtest.h>

namespace {

// Fields not named here stay zero. Format, transfer and mode are all DWORDs, so arguments in the
// wrong order still compile.
ORVSDI_CameraData Geometry(DWORD format, DWORD transfer, DWORD mode, WORD width, WORD height) {
    ORVSDI_CameraData data{};
    data.PixelFormat = format;
    data.TransferMode = transfer;
    data.CameraStatus.Mode = mode;
    data.CameraStatus.Width = width;
    data.CameraStatus.Height = height;
    return data;
}

TEST(FrameHolder, RawSizesFollowFormatModeAndTransfer) {
    struct Case {
        DWORD format, transfer, mode;
        WORD width;
        DWORD line_bytes, block, raw_size;
    };
    // A 10-bit line holds two samples per pixel, six to an 8-byte word: 1920 pixels give 3840
    // samples, 640 words, 5120 bytes; 1280 give 2560 samples, rounded up to 427 words, 3416 bytes.
    // The raw size is the block doubled only when an interlaced mode is transferred as fields, so
    // 700 becomes 1400. Either condition alone leaves it as it is. An unknown format has lines of
    // 0 bytes.
    const Case cases[] = {
        {PIXEL_FORMAT_YCRCB_20BIT, TRANSFER_FRAMES, CAMERA_MODE_INTERLACED, 1920, 5120, 1000, 1000},
        {PIXEL_FORMAT_YCRCB_20BIT, TRANSFER_FIELDS, CAMERA_MODE_INTERLACED, 1280, 3416, 1000, 2000},
        {PIXEL_FORMAT_YCRCB_16BIT, TRANSFER_FIELDS, CAMERA_MODE_PROGRESSIVE, 720, 1440, 1000, 1000},
        {PIXEL_FORMAT_RGB_24BIT, TRANSFER_FIELDS, CAMERA_MODE_INTERLACED, 1920, 5760, 700, 1400},
        {7, TRANSFER_FRAMES, CAMERA_MODE_PROGRESSIVE, 1920, 0, 700, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " width " << c.width);
        const ORVSDI_CameraData data = Geometry(c.format, c.transfer, c.mode, c.width, 1080);
        EXPECT_EQ(CFrameHolder::RawLineBytes(c.format, c.width), c.line_bytes);
        // The raw size comes from the block passed in, not from line bytes times the height of
        // 1080.
        EXPECT_EQ(CFrameHolder::RawSize(data, c.block), c.raw_size);
    }
}

TEST(FrameHolder, DecodeReadsWholePaddedLines) {
    // 8-bit and RGB lines are padded to 4 bytes; 10-bit groups of six samples to 8 bytes.
    EXPECT_EQ(CFrameHolder::DecodeInputBytes(Geometry(1, 0, 0, 722, 10)), 1444u * 10);
    // 721 pixels of 3 bytes are 2163 bytes, padded to 2164; the 722-pixel line above needs no
    // padding at 1444.
    EXPECT_EQ(CFrameHolder::DecodeInputBytes(Geometry(2, 0, 0, 721, 10)), 2164u * 10);
    EXPECT_EQ(CFrameHolder::DecodeInputBytes(Geometry(0, 0, 0, 1920, 1080)), 5120ull * 1080);
}

TEST(FrameHolder, AudioBytesNeverExceedTheBlock) {
    struct Case {
        DWORD count, raw_size, format, bytes;
    };
    // A count is worth 6 bytes in 24-bit audio and 4 in 16-bit: 1600 give 9600 and 6400. 5000
    // would need 30000 and is cut to the block's 9600. An unknown format gives 0.
    const Case cases[] = {
        {1600, 9600, AUDIO_FORMAT_24BIT, 9600},
        {1600, 9600, AUDIO_FORMAT_16BIT, 6400},
        {5000, 9600, AUDIO_FORMAT_24BIT, 9600},       // a count beyond the block
        {0x40000000, 9600, AUDIO_FORMAT_24BIT, 9600}, // count x 6 wraps in 32 bits
        {1600, 9600, 2, 0},
    };
    for (const Case& c : cases) {
        ORVSDI_FrameInfo info{};
        info.dwCount = c.count;
        info.dwRawSize = c.raw_size;
        EXPECT_EQ(CFrameHolder::AudioBlockBytes(info, c.format), c.bytes) << c.count;
    }
}

TEST(FrameHolder, StartsAsIdentityRgbWithoutSignalAndCopiesRawFrames) {
    CFrameHolder holder;
    EXPECT_EQ(holder.m_Lut.Entries[200].Output_G, 200);
    EXPECT_EQ(holder.m_Lut.Entries[200].Input, 200);
    EXPECT_EQ(holder.m_CameraData.PixelFormat, DWORD(PIXEL_FORMAT_RGB_24BIT));
    EXPECT_EQ(holder.m_CameraData.CameraStatus.Standard, 254u);
    EXPECT_FALSE(holder.HasSignal());

    // The geometry is set before the allocation, which derives the line length from it: 4 pixels
    // of 2 bytes make 8, and two such lines fill the 16 bytes.
    holder.m_CameraData = Geometry(PIXEL_FORMAT_YCRCB_16BIT, 0, 0, 4, 2);
    ASSERT_TRUE(holder.AllocateRaw(16));
    EXPECT_EQ(holder.m_nRawSize, 16u);
    EXPECT_EQ(holder.m_nRawLineBytes, 8u);
    // Marking the last byte shows up a copy that ends too soon.
    holder.m_pRaw[15] = 0x5A;
    holder.m_FrameInfo.dwFrameNumber = 9;

    CFrameHolder copy;
    copy.CopyFrom(holder);
    ASSERT_NE(copy.m_pRaw, nullptr);
    EXPECT_EQ(copy.m_pRaw[15], 0x5A);
    EXPECT_EQ(copy.m_nRawSize, 16u);
    EXPECT_EQ(copy.m_FrameInfo.dwFrameNumber, 9u);

    // Copying from a holder without a raw buffer must also drop the one the copy already has, so
    // that no old frame stays behind with its size.
    holder.FreeBuffers();
    copy.CopyFrom(holder);
    EXPECT_EQ(copy.m_pRaw, nullptr);
    EXPECT_EQ(copy.m_nRawSize, 0u);
}

} // namespace

// Text stamps burnt into saved pictures: the glyph cache, composed lines, the block's position
// and cut.
#include "stamps/letter.h"
#include "stamps/overlay_manager.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velm::viewer::testing {
namespace {

// The glyph cache is rendered once for the suite.
class Stamps : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RenderLetters(); }
    static void TearDownTestSuite() { ResetLetters(); }
};

// A picture of width x height pixels of w bytes, rows padded by a guard that no stamp may touch.
struct Picture {
    static constexpr BYTE kFill = 0x55;
    static constexpr int kGuard = 7;
    Picture(int width, int height, int w)
        : width(width), height(height), w(w), stride(width * w + kGuard),
          bytes(size_t(stride) * height + kGuard, kFill) {}
    const BYTE* pixel(int x, int y) const { return &bytes[size_t(y) * stride + size_t(x) * w]; }
    // The rectangle of pixels the stamp wrote, empty when none.
    CRect stamped() const {
        CRect r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (*pixel(x, y) != kFill)
                    r = CRect(std::min<int>(r.left, x), std::min<int>(r.top, y),
                              std::max<int>(r.right, x + 1), std::max<int>(r.bottom, y + 1));
        return r.left == INT_MAX ? CRect() : r;
    }
    bool guards_intact() const {
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < kGuard; ++i)
                if (bytes[size_t(y) * stride + size_t(width) * w + i] != kFill)
                    return false;
        return bytes.back() == kFill;
    }
    int width, height, w, stride;
    std::vector<BYTE> bytes;
};

// A video record of the given geometry, time stamp and capture time.
std::unique_ptr<CCaptureFrame> record(WORD width, WORD height, DWORD time_stamp = 0) {
    ORVSDI_FrameInfo info{};
    info.dwTimeStamp = time_stamp;
    ORVSDI_CameraData camera{};
    camera.CameraStatus.Width = width;
    camera.CameraStatus.Height = height;
    auto frame =
        std::make_unique<CCaptureFrame>(info, camera, CAPTURE_KIND_VIDEO, ORVSDI_CSC{}, nullptr);
    frame->m_CaptureTime = SYSTEMTIME{2026, 12, 4, 17, 15, 39, 6, 7};
    return frame;
}

CaptureModeOptions message_options(const std::u16string& message, DWORD position) {
    CaptureModeOptions options{};
    std::copy(message.begin(), message.end(), options.Message);
    options.InsertMessage = 1;
    options.Position = position;
    return options;
}

// The width in pixels of a line of text.
int text_width(const std::u16string& text) {
    COverlay line;
    line.SetText(text.c_str(), 1);
    return line.m_nWidth;
}

TEST_F(Stamps, GlyphMasksOfTheStampFont) {
    const CLetter& one = Letter(1, u'1');
    // Digits share one advance, so numbers keep their width.
    for (WCHAR c = u'0'; c <= u'9'; ++c) {
        EXPECT_EQ(Letter(1, c).m_nWidth, one.m_nWidth) << char(c);
        EXPECT_EQ(Letter(1, c).m_nHeight, one.m_nHeight) << char(c);
    }
    EXPECT_EQ(one.m_nRowBytes, 20);
    std::string art;
    for (int y = 0; y < one.m_nHeight; ++y) {
        for (int x = 0; x < one.m_nWidth; ++x)
            art += one.m_Mask[size_t(y) * one.m_nRowBytes + x] == 0 ? '#' : '.';
        art += '\n';
    }
    EXPECT_EQ(art, "......\n"
                   "..##..\n"
                   "...#..\n"
                   "...#..\n"
                   "...#..\n"
                   "...#..\n"
                   "...#..\n"
                   "..###.\n"
                   "......\n"
                   "......\n"
                   "......\n");

    // Wider pixels repeat each mask byte; rendering again for the same width does nothing.
    const CLetter& wide = Letter(3, u'1');
    ASSERT_EQ(wide.m_nRowBytes, 60);
    for (int i = 0; i < 20 * 20; ++i)
        for (int b = 0; b < 3; ++b)
            ASSERT_EQ(wide.m_Mask[size_t(i) * 3 + b], one.m_Mask[i]) << i;
    EXPECT_FALSE(Letter(3, u'1').Render(u'1', 3));
    EXPECT_EQ(&Letter(1, WCHAR(0x263A)), &Letter(1, WCHAR(255)));
}

// Where the block lands: a line of digits as the message in a 1280 x 720 frame.
TEST_F(Stamps, BlockPositions) {
    const std::u16string message(u"0123456789012345678901234567890123");
    const int block = text_width(message);
    const int lineHeight = Letter(1, u'0').m_nHeight;
    struct Case {
        DWORD position;
        int x, y;
    };
    const Case cases[] = {
        {STAMP_TOP_LEFT, 0, 0},
        {STAMP_TOP_CENTRE, (1280 - block) / 2, 0},
        {STAMP_TOP_RIGHT, 1280 - block, 0},
        {STAMP_BOTTOM_LEFT, 0, 720 - lineHeight},
        {STAMP_BOTTOM_CENTRE, (1280 - block) / 2, 720 - lineHeight},
        {STAMP_BOTTOM_RIGHT, 1280 - block, 720 - lineHeight},
        {6, 0, 0},
    };
    const auto frame = record(1280, 720);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Picture picture(1280, 720, 3);
        COverlayManager manager;
        ASSERT_TRUE(manager.Draw(picture.bytes.data(), picture.stride, *frame,
                                 message_options(message, c.position), 3));
        EXPECT_EQ(picture.stamped(), CRect(c.x, c.y, c.x + block, c.y + lineHeight));
    }
}

// A block wider or taller than the frame starts at its left or top and is cut at its edges.
TEST_F(Stamps, OversizeBlockIsCutAtTheFrameEdges) {
    const std::u16string message(u"a message much wider than the frame");
    const int lineHeight = Letter(2, u'a').m_nHeight;
    ASSERT_GT(text_width(message), 64);
    struct Case {
        WORD width, height;
        DWORD position;
        CRect expected;
    };
    const Case cases[] = {
        {64, 40, STAMP_BOTTOM_RIGHT, CRect(0, 40 - lineHeight, 64, 40)},
        {64, 5, STAMP_BOTTOM_CENTRE, CRect(0, 0, 64, 5)},
        {64, 5, STAMP_TOP_LEFT, CRect(0, 0, 64, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        Picture picture(c.width, c.height, 2);
        COverlayManager manager;
        ASSERT_TRUE(manager.Draw(picture.bytes.data(), picture.stride, *record(c.width, c.height),
                                 message_options(message, c.position), 2));
        EXPECT_EQ(picture.stamped(), c.expected);
        EXPECT_TRUE(picture.guards_intact());
    }
}

// Date, message and time stamp, in that order one below the other; the glyphs are the cache's
// masks bottom-aligned, each pixel's bytes alike; two and three bytes give the same pattern.
TEST_F(Stamps, LinesTextsOrderAndBytesPerPixel) {
    CaptureModeOptions options = message_options(u"Hi", STAMP_TOP_LEFT);
    options.InsertDate = 1;
    options.InsertTimestamp = 1;
    const auto frame = record(320, 60, 123);
    std::vector<std::vector<bool>> ink; // per byte width: ink of each pixel
    for (int w : {2, 3}) {
        SCOPED_TRACE(w);
        Picture picture(320, 60, w);
        COverlayManager manager;
        ASSERT_TRUE(manager.Draw(picture.bytes.data(), picture.stride, *frame, options, w));
        EXPECT_EQ(std::u16string(manager.m_Date.m_szText), u"2026.12.17 15:39:06.007");
        EXPECT_EQ(std::u16string(manager.m_Message.m_szText), u"Hi");
        EXPECT_EQ(std::u16string(manager.m_TimeStamp.m_szText), u"0000000123");

        // Each line's bitmap sits at the left, below the previous one.
        int y = 0;
        for (const COverlay* line : {&manager.m_Date, &manager.m_Message, &manager.m_TimeStamp}) {
            for (int row = 0; row < line->m_nHeight; ++row)
                ASSERT_EQ(0,
                          memcmp(picture.pixel(0, y + row),
                                 &line->m_Bits[size_t(row) * line->m_nRowBytes], line->m_nRowBytes))
                    << row;
            y += line->m_nHeight;
        }
        EXPECT_EQ(picture.stamped().bottom, y);

        // "H" is the message's first glyph: its mask, bottom-aligned in the line.
        const CLetter& h = Letter(w, u'H');
        const int top = manager.m_Date.m_nHeight + manager.m_Message.m_nHeight - h.m_nHeight;
        for (int row = 0; row < h.m_nHeight; ++row)
            ASSERT_EQ(0, memcmp(picture.pixel(0, top + row), &h.m_Mask[size_t(row) * h.m_nRowBytes],
                                size_t(h.m_nWidth) * w));

        std::vector<bool> pattern;
        for (int yy = 0; yy < 60; ++yy)
            for (int x = 0; x < 320; ++x) {
                const BYTE* p = picture.pixel(x, yy);
                for (int b = 1; b < w; ++b)
                    ASSERT_EQ(p[b], p[0]);
                pattern.push_back(p[0] == 0);
            }
        ink.push_back(pattern);
    }
    EXPECT_EQ(ink[0], ink[1]);
}

// The message line is composed once and reused while text and byte width stay.
TEST_F(Stamps, UnchangedLineIsReused) {
    const CaptureModeOptions options = message_options(u"same", STAMP_TOP_LEFT);
    const auto frame = record(100, 20);
    COverlayManager manager;
    Picture first(100, 20, 3);
    ASSERT_TRUE(manager.Draw(first.bytes.data(), first.stride, *frame, options, 3));
    manager.m_Message.m_Bits[0] = 0x42; // marks the composed line
    Picture second(100, 20, 3);
    ASSERT_TRUE(manager.Draw(second.bytes.data(), second.stride, *frame, options, 3));
    EXPECT_EQ(*second.pixel(0, 0), 0x42);
    Picture wider(100, 20, 2);
    ASSERT_TRUE(manager.Draw(wider.bytes.data(), wider.stride, *frame, options, 2));
    EXPECT_NE(*wider.pixel(0, 0), 0x42);
}

TEST_F(Stamps, ByteWidthsWithoutMasksAreRefused) {
    CaptureModeOptions options = message_options(u"x", STAMP_TOP_LEFT);
    options.InsertDate = options.InsertTimestamp = 1;
    const auto frame = record(64, 20);
    for (int w : {0, -1, 9}) {
        Picture picture(64, 20, 3);
        COverlayManager manager;
        EXPECT_FALSE(manager.Draw(picture.bytes.data(), picture.stride, *frame, options, w)) << w;
        EXPECT_TRUE(picture.stamped().IsRectEmpty());
    }
}

} // namespace
} // namespace velm::viewer::testing

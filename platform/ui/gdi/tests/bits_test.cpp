// DIB rows in and out of bitmaps, and alpha blending between DCs.
#include "canvas.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace velm_gdi_test;

// Compares the B G R bytes of every pixel, ignoring the fourth byte and the line padding.
void expect_same_pixels(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int w,
                        int h, int bits) {
    // Lines fill whole 32-bit words: five 24-bit pixels are 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes.
    const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
    for (int line = 0; line < h; ++line)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t at = stride * line + size_t(x) * (bits / 8) + c;
                // A failed ASSERT leaves this helper only; the calling test goes on with its next
                // statement.
                ASSERT_EQ(got[at], want[at]) << "line " << line << " x " << x << " byte " << c;
            }
}

TEST(GdiDibBits, SetThenGetKeepsThePictureInEitherRowOrder) {
    struct Case {
        int set_bits;
        bool set_bottom_up;
        int get_bits;
        bool get_bottom_up;
        bool section; // a bottom-up DIB section rather than a compatible bitmap
    } cases[] = {
        {24, true, 32, false, false}, {32, false, 24, true, false}, {24, false, 24, false, true},
        {32, true, 32, true, true},   {24, true, 24, false, true},
    };
    const int w = 5, h = 3; // 15-byte lines of 24-bit pixels, padded to 16
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.set_bits << (c.set_bottom_up ? " up" : " down")
                                        << " -> " << c.get_bits << " section " << c.section);
        HDC dc = CreateCompatibleDC(nullptr);
        void* section_bits = nullptr;
        BITMAPINFO section = header(w, h, 32);
        HBITMAP bitmap =
            c.section ? CreateDIBSection(dc, &section, DIB_RGB_COLORS, &section_bits, nullptr, 0)
                      : CreateCompatibleBitmap(dc, w, h);
        ASSERT_NE(bitmap, nullptr);
        const auto in = dib_of_picture(w, h, c.set_bits, c.set_bottom_up);
        // The sign of the height carries the row order: positive is bottom-up, negative top-down.
        BITMAPINFO set = header(w, c.set_bottom_up ? h : -h, WORD(c.set_bits));
        EXPECT_EQ(SetDIBits(dc, bitmap, 0, h, in.data(), &set, DIB_RGB_COLORS), h);

        BITMAPINFO get = header(w, c.get_bottom_up ? h : -h, WORD(c.get_bits));
        // Twice the input is room enough when the depth grows: 24-bit input takes 3 * 16 = 48
        // bytes, 32-bit output 3 * 20 = 60, and the buffer has 96. The 0xEE filler makes bytes
        // that were never written show up as differences.
        std::vector<uint8_t> out(in.size() * 2, 0xEE);
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, h, out.data(), &get, DIB_RGB_COLORS), h);
        expect_same_pixels(out, dib_of_picture(w, h, c.get_bits, c.get_bottom_up), w, h,
                           c.get_bits);

        // Scans count in the header's row order: scan 0 of a bottom-up DIB is the last line.
        // A line of five 32-bit pixels is 20 bytes.
        std::vector<uint8_t> one(20, 0xEE);
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, 1, one.data(), &get, DIB_RGB_COLORS), 1);
        // Built in the order that was asked for, so its first bytes belong to scan 0 whichever way
        // the rows run.
        const auto full = dib_of_picture(w, h, c.get_bits, c.get_bottom_up);
        EXPECT_EQ(one[0], full[0]);
        EXPECT_EQ(one[2], full[2]);
        // Scans 2 to 6 are asked of a three-line bitmap. Only scan 2 exists, so one line is
        // copied.
        EXPECT_EQ(GetDIBits(dc, bitmap, 2, 5, out.data(), &get, DIB_RGB_COLORS), 1)
            << "clipped to the bitmap";
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

TEST(GdiDibBits, HeaderQueriesAndMismatchedSizes) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 7, 4);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer the call fills in the header instead of copying pixels. The bit count is
    // still zero on entry, which marks this as a query.
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, 4, nullptr, &info, DIB_RGB_COLORS), 4);
    EXPECT_EQ(info.bmiHeader.biWidth, 7);
    EXPECT_EQ(info.bmiHeader.biHeight, 4);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 7u * 4 * 4);

    std::vector<uint8_t> bits(1024);
    // The bitmap is 7 by 4. One header is too wide, one has five lines, and one asks for 16 bits,
    // a depth that SetDIBits takes but GetDIBits does not.
    for (BITMAPINFO wrong : {header(8, 4, 32), header(7, -5, 32), header(7, 4, 16)}) {
        // Cleared on each pass, so an error left by the previous header cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, 4, bits.data(), &wrong, DIB_RGB_COLORS), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    // For setting, 8 bits is an accepted depth, so that header fails on its five lines. The last
    // one has the right size and fails on its depth of 12.
    for (BITMAPINFO wrong : {header(8, 4, 32), header(7, -5, 8), header(7, 4, 12)}) {
        SetLastError(0);
        EXPECT_EQ(SetDIBits(dc, bitmap, 0, 4, bits.data(), &wrong, DIB_RGB_COLORS), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    BITMAPINFO good = header(7, 4, 32);
    // A live handle of the wrong kind: the DC's own handle passed as a bitmap.
    EXPECT_EQ(GetDIBits(dc, HBITMAP(dc), 0, 4, bits.data(), &good, DIB_RGB_COLORS), 0);
    DeleteObject(bitmap);
    // The header is still good, so only the deleted bitmap can make this fail.
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, 4, bits.data(), &good, DIB_RGB_COLORS), 0);
    DeleteDC(dc);
}

TEST(GdiDibBits, SetTakesIndexedAndFiveFiveFiveRows) {
    // BITMAPINFO declares room for one colour only. This puts a table of 16 straight after the
    // header, where SetDIBits looks for it, and is passed through a cast.
    struct IndexedInfo {
        BITMAPINFOHEADER header;
        RGBQUAD colours[16];
    };
    // RGBQUAD runs blue, green, red, reserved, so red has its 255 in the third place.
    const RGBQUAD red{0, 0, 255, 0}, green{0, 255, 0, 0}, blue{255, 0, 0, 0};
    constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, K = 0;
    // In the 1-bit case 0xA5 is 10100101, which reads green, red, green, red, red, green, red,
    // green, and the top bit of 0x80 adds the ninth pixel. In the 16-bit case the last word,
    // 0x4210, holds 16 in each five-bit channel, and 16 << 3 | 16 >> 2 = 132 = 0x84.
    struct Case {
        WORD bits;
        DWORD colours_used;
        std::vector<uint8_t> line; // one line, padded
        std::vector<uint32_t> want;
    } cases[] = {
        // Index 5 lies past the three colours used.
        {8, 3, {0, 1, 2, 5}, {R, G, B, K}},
        // Nibbles, the left pixel high; 0 colours used is the whole table of 16.
        {4, 0, {0x21, 0x0F, 0, 0}, {B, G, R, G}},
        // Nine pixels over two bytes, the leftmost in the high bit.
        {1, 2, {0xA5, 0x80, 0, 0}, {G, R, G, R, R, G, R, G, G}},
        {16, 0, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42}, {R, G, B, 0x848484}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        IndexedInfo info{};
        info.header = header(LONG(c.want.size()), 1, c.bits).bmiHeader;
        info.header.biClrUsed = c.colours_used;
        info.colours[0] = red, info.colours[1] = green, info.colours[2] = blue;
        // The last entry of the table, reached by the nibble F of the 4-bit case. Entries 3 to 14
        // stay black.
        info.colours[15] = green;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, int(c.want.size()), 1);
        const auto* bmi = reinterpret_cast<const BITMAPINFO*>(&info);
        EXPECT_EQ(SetDIBits(dc, bitmap, 0, 1, c.line.data(), bmi, DIB_RGB_COLORS), 1);
        BITMAPINFO get = header(LONG(c.want.size()), 1, 32);
        std::vector<uint32_t> got(c.want.size());
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, 1, got.data(), &get, DIB_RGB_COLORS), 1);
        // Drops the fourth byte, which the expected colours leave at zero.
        for (uint32_t& p : got)
            p &= 0xFFFFFF;
        EXPECT_EQ(got, c.want);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

// A memory DC on a compatible (alpha-less) bitmap filled with one colour.
struct PlainSource {
    // Members are initialised in the order they are declared, so the bitmap is already selected
    // when the constructor body fills it.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(dc, bitmap);
    explicit PlainSource(COLORREF colour) {
        RECT all{0, 0, 4, 4};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~PlainSource() {
        // The old bitmap goes back first, because a bitmap still selected into a DC cannot be
        // deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

TEST(GdiAlphaBlend, ConstantAndPerPixelAlpha) {
    // Each channel becomes source * constant / 255 plus dest * (255 - alpha) / 255, with alpha
    // scaled by the constant too. For "both alphas" the source alpha 0x80 at constant 128 gives
    // 64: red is 128 * 128 / 255 = 64 = 0x40, and blue keeps 255 - 64 = 191 = 0xBF.
    struct Case {
        const char* what;
        uint32_t source; // a section's word (A R G B)
        BYTE constant;
        BYTE format;
        uint32_t dest, want;
        bool plain = false; // from a white compatible bitmap instead of the section
    } cases[] = {
        {"constant 64 over black", 0xFFFFFFFF, 64, AC_SRC_OVER, 0x000000, 0x404040},
        {"constant 64 over white", 0xFF000000, 64, AC_SRC_OVER, 0xFFFFFF, 0xBFBFBF},
        {"no AC_SRC_ALPHA: the byte is ignored", 0x00FFFFFF, 255, AC_SRC_OVER, 0, 0xFFFFFF},
        {"premultiplied half", 0x80808080, 255, AC_SRC_ALPHA, 0x404040, 0xA0A0A0},
        {"transparent", 0x00000000, 255, AC_SRC_ALPHA, 0x123456, 0x123456},
        {"both alphas", 0x80800000, 128, AC_SRC_ALPHA, 0x0000FF, 0x4000BF},
        {"no alpha in the source: constant only", 0, 64, AC_SRC_ALPHA, 0x000000, 0x404040, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas dest(4, 4), section(4, 4);
        PlainSource plain(RGB(255, 255, 255));
        std::fill(dest.bits, dest.bits + 16, c.dest);
        // The plain case fills this section with zeros. Blending from it by mistake would leave
        // black instead of 0x404040.
        std::fill(section.bits, section.bits + 16, c.source);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, c.constant, c.format};
        ASSERT_TRUE(
            AlphaBlend(dest.dc, 1, 1, 2, 2, c.plain ? plain.dc : section.dc, 0, 0, 2, 2, blend));
        // One step of tolerance per channel allows for different rounding of the divisions by 255.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(dest.at(1, 2) >> shift & 0xFF), int(c.want >> shift & 0xFF), 1)
                << "channel at bit " << shift;
        // The target covers x and y from 1 to 2, so these two corners must keep their colour
        // exactly.
        EXPECT_EQ(dest.at(0, 0), c.dest & 0xFFFFFF) << "outside the target";
        EXPECT_EQ(dest.at(3, 3), c.dest & 0xFFFFFF) << "outside the target";
    }
    Canvas dest(4, 4), source(4, 4);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, 0};
    // Starting at (2, 2), a 4 by 4 source would reach 6 in a bitmap of 4. The call has to fail,
    // not clip.
    EXPECT_FALSE(AlphaBlend(dest.dc, 0, 0, 4, 4, source.dc, 2, 2, 4, 4, blend))
        << "source rectangle beyond the bitmap";
    EXPECT_FALSE(AlphaBlend(dest.dc, 0, 0, 4, 4, HDC(source.bitmap), 0, 0, 4, 4, blend));
}

} // namespace

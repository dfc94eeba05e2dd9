// GDI pixel tables: what lands in a 32-bit top-down DIB section selected into a memory DC.
#include "canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace velm_gdi_test;

// The picture goes one pixel in from each edge of a canvas two pixels larger, so a shifted copy or
// a write past the target shows against the 0x11 fill.
TEST(GdiDib, SetDIBitsToDeviceAndStretchDIBitsKeepRowOrderAndStride) {
    struct Case {
        int width, height, bits;
        bool bottom_up;
    } cases[] = {
        {1366, 4, 24, false}, // 4098 bytes of pixels in a 4100-byte line
        {1366, 4, 24, true},  {5, 3, 24, true},  {7, 5, 32, false},
        {7, 5, 32, true},     {8, 3, 24, false}, // unpadded: the last line ends the buffer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.bits
                                        << (c.bottom_up ? " bottom-up" : " top-down"));
        auto dib = dib_of_picture(c.width, c.height, c.bits, c.bottom_up);
        BITMAPINFO info = header(c.width, c.bottom_up ? c.height : -c.height, WORD(c.bits));
        // Into a top-down bitmap (written directly) and a bottom-up one (through a painter).
        for (int way = 0; way < 4; ++way) {
            // The two low bits of way give the four combinations: bit 0 picks the call, bit 1 the
            // row order of the canvas.
            const bool stretch = way & 1;
            Canvas canvas(c.width + 2, c.height + 2, way & 2);
            const int lines =
                stretch ? StretchDIBits(canvas.dc, 1, 1, c.width, c.height, 0, 0, c.width, c.height,
                                        dib.data(), &info, DIB_RGB_COLORS, SRCCOPY)
                        : SetDIBitsToDevice(canvas.dc, 1, 1, c.width, c.height, 0, 0, 0, c.height,
                                            dib.data(), &info, DIB_RGB_COLORS);
            // Both calls return the number of source lines they handled, not a plain success flag.
            ASSERT_EQ(lines, c.height);
            for (int y = 0; y < c.height + 2; ++y)
                for (int x = 0; x < c.width + 2; ++x) {
                    const bool inside = x >= 1 && y >= 1 && x <= c.width && y <= c.height;
                    // Stops at the first wrong pixel. One stride error would otherwise report
                    // thousands of them.
                    ASSERT_EQ(canvas.at(x, y), inside ? picture(x - 1, y - 1) : 0x111111u)
                        << (stretch ? "stretch " : "set ") << x << "," << y;
                }
        }
    }
}

TEST(GdiDib, SourceRectanglesCountFromTheDibsOrigin) {
    // A bottom-up DIB's source y counts from its last line.
    auto dib = dib_of_picture(6, 6, 24, true);
    BITMAPINFO info = header(6, 6, 24);
    Canvas canvas(2, 2);
    ASSERT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 2, 2, 3, 1, 0, 6, dib.data(), &info, 0), 6);
    EXPECT_EQ(canvas.at(0, 0), picture(3, 3));
    EXPECT_EQ(canvas.at(1, 1), picture(4, 4));
}

TEST(GdiDib, HalftoneAveragesWhereColorOnColorPicks) {
    // Two columns, black and white, squeezed into one.
    const uint8_t dib[8] = {0, 0, 0, 255, 255, 255, 0, 0};
    // Two 24-bit pixels take 6 bytes and are padded to 8. The height of -1 makes the single line
    // top-down.
    BITMAPINFO info = header(2, -1, 24);
    for (int mode : {COLORONCOLOR, HALFTONE}) {
        Canvas canvas(1, 1);
        // The setter returns the previous mode, which for a new DC is BLACKONWHITE.
        EXPECT_EQ(SetStretchBltMode(canvas.dc, mode), BLACKONWHITE);
        ASSERT_EQ(StretchDIBits(canvas.dc, 0, 0, 1, 1, 0, 0, 2, 1, dib, &info, 0, SRCCOPY), 1);
        const uint32_t p = canvas.at(0, 0);
        if (mode == HALFTONE) {
            // The mean of 0 and 255 is 127.5, so a little slack lets either rounding pass.
            EXPECT_NEAR(int(p & 0xFF), 128, 2);
            // Multiplying the low byte by 0x010101 repeats it in all three channels, so this
            // demands a neutral grey.
            EXPECT_EQ(p, (p & 0xFF) * 0x010101u);
        } else {
            // Either column may be the one picked, but a blend of the two may not appear.
            EXPECT_TRUE(p == 0 || p == 0xFFFFFF) << std::hex << p;
        }
    }
}

// Shrinking by whole factors, each target pixel is the mean of the block of the source
// rectangle it covers, whatever the DIB's depth, row order and line padding.
TEST(GdiDib, HalftoneShrinkAveragesEachBlock) {
    // The rectangle x, y, w, h counts from the picture's top line in every case. It is turned into
    // the DIB's own origin just before the call.
    struct Case {
        int width, height, bits;
        bool bottom_up;
        int x, y, w, h, factor;
    } cases[] = {
        {8, 6, 24, true, 2, 1, 4, 4, 2},
        {8, 6, 32, false, 2, 1, 4, 4, 2},
        {1366, 4, 24, false, 0, 0, 1366, 4, 2},
        {9, 9, 24, true, 0, 3, 9, 6, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.bits
                                        << (c.bottom_up ? " bottom-up" : " top-down"));
        auto dib = dib_of_picture(c.width, c.height, c.bits, c.bottom_up);
        BITMAPINFO info = header(c.width, c.bottom_up ? c.height : -c.height, WORD(c.bits));
        // The factor divides the rectangle exactly: 4 by 4 at factor 2 gives a 2 by 2 canvas, with
        // each target pixel covering four source pixels.
        const int w = c.w / c.factor, h = c.h / c.factor;
        Canvas canvas(w, h);
        SetStretchBltMode(canvas.dc, HALFTONE);
        // A bottom-up DIB's source y counts from its last line.
        const int y_src = c.bottom_up ? c.height - c.y - c.h : c.y;
        // In the first case y_src is 6 - 1 - 4 = 1, in the last 9 - 3 - 6 = 0. The return value
        // counts source lines, so it is c.h and not the smaller target height.
        ASSERT_EQ(StretchDIBits(canvas.dc, 0, 0, w, h, c.x, y_src, c.w, c.h, dib.data(), &info,
                                DIB_RGB_COLORS, SRCCOPY),
                  c.h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int shift : {0, 8, 16}) {
                    // Adds up one channel over the block, reading from picture and not from the
                    // DIB, so the expected value does not depend on depth, row order or padding.
                    int sum = 0;
                    for (int j = 0; j < c.factor; ++j)
                        for (int i = 0; i < c.factor; ++i)
                            sum += int(picture(c.x + x * c.factor + i, c.y + y * c.factor + j) >>
                                       shift) &
                                   0xFF;
                    const double mean = double(sum) / (c.factor * c.factor);
                    // Half a step of tolerance demands rounding to the nearest value. A block of
                    // four summing to 7 has a mean of 1.75: a result of 2 passes, and a truncated
                    // 1 fails.
                    ASSERT_NEAR(int(canvas.at(x, y) >> shift) & 0xFF, mean, 0.5)
                        << x << "," << y << " channel " << shift;
                }
    }
}

// A bad header is refused before a pixel is read: the one-byte buffer would not survive it.
TEST(GdiDib, BadHeadersAreRefused) {
    // Starts each case from a valid 4 by 4 header of 24 bits, so a refusal comes from the fields
    // the case changes.
    auto with = [](auto change) {
        BITMAPINFO info = header(4, 4, 24);
        change(info.bmiHeader);
        return info;
    };
    // The sizes at the end aim at the arithmetic: 0x7FFFFFFF on both sides overflows a 32-bit
    // product, and INT32_MIN has no positive counterpart, so negating it to get a line count would
    // overflow.
    const BITMAPINFO cases[] = {
        with([](BITMAPINFOHEADER& h) { h.biSize = 12; }),
        with([](BITMAPINFOHEADER& h) { h.biWidth = 0; }),
        with([](BITMAPINFOHEADER& h) { h.biWidth = -4; }),
        with([](BITMAPINFOHEADER& h) { h.biHeight = 0; }),
        with([](BITMAPINFOHEADER& h) { h.biPlanes = 2; }),
        with([](BITMAPINFOHEADER& h) { h.biBitCount = 16; }),
        with([](BITMAPINFOHEADER& h) { h.biCompression = 3; }),
        // 32768 x 16384 x 4 bytes = 2^31, one byte too many
        with(
            [](BITMAPINFOHEADER& h) { h.biWidth = 32768, h.biHeight = -16384, h.biBitCount = 32; }),
        with([](BITMAPINFOHEADER& h) { h.biWidth = 0x7FFFFFFF, h.biHeight = 0x7FFFFFFF; }),
        with([](BITMAPINFOHEADER& h) { h.biHeight = INT32_MIN; }),
    };
    const uint8_t one_byte = 0;
    Canvas canvas(4, 4);
    for (const auto& info : cases) {
        SCOPED_TRACE(testing::Message()
                     << info.bmiHeader.biWidth << "x" << info.bmiHeader.biHeight);
        // Clears the error of the previous case, so the check below sees only what this call sets.
        SetLastError(0);
        EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 4, 4, 0, 0, 0, 4, &one_byte, &info, 0), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 4, 4, 0, 0, 4, 4, &one_byte, &info, 0, SRCCOPY),
                  0);
        void* bits = nullptr;
        // There is no pixel buffer to read here. The header alone has to make the creation fail.
        // The 0 passed for the colour use is DIB_RGB_COLORS.
        EXPECT_EQ(CreateDIBSection(nullptr, &info, 0, &bits, nullptr, 0), nullptr);
        if (info.bmiHeader.biBitCount != 16) { // SetDIBits takes 5-5-5 rows
            EXPECT_EQ(SetDIBits(canvas.dc, canvas.bitmap, 0, 4, &one_byte, &info, 0), 0);
        }
        std::vector<uint8_t> out(64);
        // GetDIBits takes a header it may write to, while the cases are const. The 64 bytes of out
        // would hold a full 4 by 4 picture of 32 bits.
        BITMAPINFO copy = info;
        EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 4, out.data(), &copy, 0), 0);
    }
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 4, 4, 0, 0, 0, 4, &one_byte, nullptr, 0), 0);
    // The canvas still shows its 0x11 fill, so the refused calls drew nothing at this pixel.
    EXPECT_EQ(canvas.at(0, 0), 0x111111u);
}

TEST(GdiBlit, BitBltCopiesFromABottomUpSectionUpright) {
    Canvas source(3, 3, true), target(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            source.bits[(2 - y) * 3 + x] = picture(x, y); // last line first in memory
    // Checks that the helper undoes the row flip before the copy is judged through it.
    EXPECT_EQ(source.at(0, 0), picture(0, 0));
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, 3, 3, source.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(target.at(x, y), picture(x, y)) << x << "," << y;

    // Drawing on a bottom-up section lands upright too.
    RECT top_line{0, 0, 3, 1};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    ASSERT_EQ(FillRect(source.dc, &top_line, red), 1);
    // In memory the top line of a three-line bottom-up section is the third one, starting at word
    // 2 * 3 = 6. Word 0 belongs to the bottom line and must keep its picture.
    EXPECT_EQ(source.bits[2 * 3] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(source.bits[0] & 0xFFFFFF, picture(0, 2));
    DeleteObject(red);
}

TEST(GdiShapes, EdgesFollowGdiPixelRules) {
    Canvas canvas(8, 8);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // Width 0 asks for a pen one pixel wide.
    HPEN green = CreatePen(PS_SOLID, 0, RGB(0, 255, 0));
    // Right and bottom edges are left out: 1 to 3 fills pixels 1 and 2, the 2 by 2 block in the
    // table.
    RECT fill{1, 1, 3, 3};
    ASSERT_EQ(FillRect(canvas.dc, &fill, blue), 1);
    const char* want_fill[] = {"........", ".bb.....", ".bb.....", "........"};

    HGDIOBJ old_pen = SelectObject(canvas.dc, green);
    HGDIOBJ old_brush = SelectObject(canvas.dc, blue);
    // The right and bottom edges are left out here too, so the outline runs over x 3 to 6 and y 4
    // to 7. The pen takes the border, which leaves a 2 by 2 inside for the brush.
    ASSERT_TRUE(Rectangle(canvas.dc, 3, 4, 7, 8));
    MoveToEx(canvas.dc, 0, 5, nullptr);
    // A line stops short of its end point and covers x 0 to 2. The green at x 3 in that row is the
    // rectangle's own border.
    ASSERT_TRUE(LineTo(canvas.dc, 3, 5));
    const char* want_shapes[] = {"...gggg.", "ggggbbg.", "...gbbg.", "...gggg."};
    // Turns a pixel into the letter used in the tables. The tables hold no '?', so an unexpected
    // colour fails the comparison.
    auto code = [&](int x, int y) {
        switch (canvas.at(x, y)) {
        case 0x0000FF:
            return 'b';
        case 0x00FF00:
            return 'g';
        case 0x111111:
            return '.';
        default:
            return '?';
        }
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(code(x, y), want_fill[y][x]) << "fill " << x << "," << y;
            EXPECT_EQ(code(x, y + 4), want_shapes[y][x]) << "shapes " << x << "," << y + 4;
        }
    // Puts the old pen and brush back first, so that nothing deleted below is still selected.
    SelectObject(canvas.dc, old_pen);
    SelectObject(canvas.dc, old_brush);
    EXPECT_TRUE(DeleteObject(green));
    EXPECT_TRUE(DeleteObject(blue));
}

// White text on black: without antialiasing every pixel is black or white.
TEST(GdiText, NonAntialiasedGlyphsHaveNoGrey) {
    struct Case {
        BYTE quality;
        LONG escapement;
        bool grey_allowed;
    } cases[] = {
        {NONANTIALIASED_QUALITY, 0, false},
        {NONANTIALIASED_QUALITY, 900, false},
        {ANTIALIASED_QUALITY, 0, true},
    };
    for (const auto& c : cases) {
        Canvas canvas(160, 160);
        RECT all{0, 0, 160, 160};
        HBRUSH black = CreateSolidBrush(0);
        FillRect(canvas.dc, &all, black);
        LOGFONTW lf{};
        lf.lfHeight = -20;
        lf.lfWeight = FW_NORMAL;
        lf.lfQuality = c.quality;
        lf.lfEscapement = c.escapement;
        std::u16string face = u"Arial";
        // The LOGFONT starts zeroed, so the five letters copied here are followed by a terminator.
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(canvas.dc, font);
        // In opaque mode the cell behind the glyphs would be filled as well, and its pixels could
        // be counted as text.
        SetBkMode(canvas.dc, TRANSPARENT);
        SetTextColor(canvas.dc, RGB(255, 255, 255));
        // Starting at y 120 leaves 120 pixels above the origin for the string that runs upward.
        ASSERT_TRUE(TextOutW(canvas.dc, 40, 120, u"Velmora 08", 10));
        // The bounds start inside out, so the first lit pixel sets all four of them.
        int white = 0, grey = 0, top = 160, bottom = 0, left = 160, right = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x) {
                const uint32_t p = canvas.at(x, y);
                if (p == 0)
                    continue;
                (p == 0xFFFFFF ? white : grey)++;
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
        // Without enough white pixels, a call that drew nothing would pass the check for grey.
        EXPECT_GT(white, 20) << int(c.quality);
        if (c.grey_allowed) {
            EXPECT_GT(grey, 0) << "antialiased text has grey edges";
        } else {
            EXPECT_EQ(grey, 0) << "escapement " << c.escapement;
        }
        if (c.escapement == 900) {
            // Ten characters in a row are much longer than one is high, so upright text has to be
            // more than twice as tall as it is wide.
            EXPECT_GT(bottom - top, 2 * (right - left)) << "runs upward";
        }
        SelectObject(canvas.dc, old);
        DeleteObject(font);
        DeleteObject(black);
    }
}

TEST(GdiHandles, StaleAndBusyHandlesFailCleanly) {
    HDC dc = CreateCompatibleDC(nullptr);
    HDC other = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));
    EXPECT_EQ(GetObjectType(bitmap), DWORD(OBJ_BITMAP));

    HGDIOBJ stock = SelectObject(dc, bitmap);
    // The bitmap the DC had before. It is needed to push ours out again, because a selected bitmap
    // cannot be deleted.
    ASSERT_NE(stock, nullptr);
    EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap stays";
    // A bitmap busy in another DC gives HGDI_ERROR, while the deleted one further down gives a
    // null handle.
    EXPECT_EQ(SelectObject(other, bitmap), HGDI_ERROR) << "one DC at a time";
    // Returns the bitmap it replaces. From here on no DC holds it, so the delete that failed above
    // now succeeds.
    EXPECT_EQ(SelectObject(dc, stock), HGDIOBJ(bitmap));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteDC(dc));

    // From here dc, bitmap and brush are stale, while other and live still work. Each call below
    // mixes in exactly one stale handle, so a failure can only come from that one.
    RECT r{0, 0, 1, 1};
    HBRUSH live = CreateSolidBrush(0);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    EXPECT_EQ(SelectObject(dc, live), nullptr);
    EXPECT_EQ(FillRect(dc, &r, live), 0);
    EXPECT_EQ(FillRect(other, &r, brush), 0);
    EXPECT_FALSE(BitBlt(other, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, other, 0, 0, SRCCOPY));
    EXPECT_FALSE(LineTo(dc, 1, 1));
    // Deleting a second time has to report failure, just as DeleteObject does for the bitmap
    // above.
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(GetObjectType(dc), 0u);
    // No window was created under this value, so no surface is found and no DC is made.
    EXPECT_EQ(GetDC(HWND(intptr_t(0x4444440))), nullptr);
    DeleteObject(live);
    DeleteDC(other);
}

} // namespace

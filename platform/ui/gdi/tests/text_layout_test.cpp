// DrawTextW's layout and measuring, read back from white non-antialiased text on black.
#include "canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace velm_gdi_test;

// A black canvas with a crisp 16-pixel font selected and white transparent text.
struct TextCanvas : Canvas {
    // The font belongs to this struct; the one found in the DC is kept so that the destructor can
    // put it back.
    HFONT font;
    HGDIOBJ old_font;
    TextCanvas(int w, int h) : Canvas(w, h) {
        // ink() takes any pixel other than 0 as lit, so the canvas has to be pure black before
        // text is drawn.
        std::fill(bits, bits + size_t(w) * h, 0u);
        LOGFONTW lf{};
        // A negative height asks for the character height, without the internal leading that a
        // positive cell height would include.
        lf.lfHeight = -16;
        lf.lfQuality = NONANTIALIASED_QUALITY;
        const std::u16string face = u"DejaVu Sans";
        // The copy brings no terminator; the zeroed LOGFONTW supplies it after the 11 characters.
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        font = CreateFontIndirectW(&lf);
        old_font = SelectObject(dc, font);
        // In opaque mode the background behind the text would be filled too, and ink() would
        // measure that box instead of the glyphs.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
    }
    // This body runs before the base class destructor, so the font is out of the DC and deleted
    // while Canvas is still whole.
    ~TextCanvas() {
        SelectObject(dc, old_font);
        DeleteObject(font);
    }
    // The box around every lit pixel; grey counts pixels neither black nor white.
    RECT ink(int* grey = nullptr) const {
        // The box starts inside out, so the first lit pixel sets all four sides. With no lit pixel
        // it stays {width, height, -1, -1}, and a right side of -1 means nothing was drawn.
        RECT box{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = at(x, y);
                if (p == 0)
                    continue;
                // Adds to the caller's counter without clearing it, so the caller must start it at
                // zero.
                if (grey && p != 0xFFFFFF)
                    ++*grey;
                // Right and bottom are exclusive: a single lit pixel at (4, 7) gives {4, 7, 5, 8}.
                box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                           std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
            }
        return box;
    }
    SIZE extent(const char16_t* text) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text, int(std::char_traits<char16_t>::length(text)), &size);
        return size;
    }
};

TEST(GdiDrawText, AlignmentPlacesTheInk) {
    struct Case {
        UINT format;
        int centre_x, centre_y; // of the ink, within 3 pixels; -1: not checked
    } cases[] = {
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 100, 30},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, -1, -1},
        {DT_LEFT | DT_TOP, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        TextCanvas canvas(200, 60);
        RECT rect{0, 0, 200, 60};
        const int height = DrawTextW(canvas.dc, u"Velmora", -1, &rect, c.format);
        int grey = 0;
        const RECT ink = canvas.ink(&grey);
        ASSERT_LT(ink.left, ink.right) << "something was drawn";
        EXPECT_EQ(grey, 0) << "non-antialiased text is black and white only";
        const SIZE size = canvas.extent(u"Velmora");
        if (c.centre_x >= 0) {
            EXPECT_NEAR((ink.left + ink.right) / 2, c.centre_x, 3);
            EXPECT_NEAR((ink.top + ink.bottom) / 2, c.centre_y, 3);
            // With DT_VCENTER the result is measured from the top of the rectangle to the bottom
            // of the text, not just the text height: a 20-pixel line in 60 pixels gives 20 + 20 =
            // 40.
            EXPECT_NEAR(height, (60 - size.cy) / 2 + size.cy, 1) << "offset of the text bottom";
        } else if (c.format & DT_RIGHT) {
            EXPECT_GE(ink.right, 200 - 3);
            // The word has no descenders, so its ink ends some pixels above the bottom of the line
            // even when the line touches the rectangle.
            EXPECT_GE(ink.bottom, 60 - 6);
            EXPECT_EQ(height, 60);
        } else {
            EXPECT_LE(ink.left, 2);
            // The line also has room above its capitals, hence more slack at the top than at the
            // left.
            EXPECT_LE(ink.top, 6);
            EXPECT_EQ(height, size.cy);
        }
    }
}

TEST(GdiDrawText, CalcRectMeasuresWithoutDrawing) {
    TextCanvas canvas(200, 100);
    const SIZE one_line = canvas.extent(u"Velmora capture");
    // GetTextExtentPoint32W measures the ampersand as a character, while DrawTextW takes it as a
    // prefix and drops it unless DT_NOPREFIX is set; the two sizes tell these cases apart.
    const SIZE amp = canvas.extent(u"&A"), a = canvas.extent(u"A");
    struct Case {
        const char16_t* text;
        UINT format;
        // A width of -1 stands for a text of two lines, whose width is only known to be below that
        // of the single line.
        LONG width, height;
    } cases[] = {
        {u"Velmora capture", DT_SINGLELINE, one_line.cx, one_line.cy},
        {u"&A", DT_SINGLELINE, a.cx, a.cy},
        {u"&A", DT_SINGLELINE | DT_NOPREFIX, amp.cx, amp.cy},
        {u"Velmora\r\ncapture", 0, -1, 2 * one_line.cy},
        {u"Velmora capture", DT_WORDBREAK, -1, 2 * one_line.cy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        // Five pixels too narrow for the whole text, so DT_WORDBREAK must break at the space while
        // DT_SINGLELINE must widen the rectangle. The height of 5 is too small for any case and
        // has to be replaced.
        RECT rect{10, 20, 10 + one_line.cx - 5, 25};
        const int height = DrawTextW(canvas.dc, c.text, -1, &rect, c.format | DT_CALCRECT);
        EXPECT_EQ(rect.left, 10);
        EXPECT_EQ(rect.top, 20);
        EXPECT_NEAR(rect.bottom - rect.top, c.height, 2);
        EXPECT_EQ(height, rect.bottom - rect.top);
        if (c.width >= 0) {
            EXPECT_NEAR(rect.right - rect.left, c.width, 1);
        } else {
            EXPECT_LT(rect.right - rect.left, one_line.cx);
        }
    }
    // All the cases share this canvas, so one look at the end covers every call above.
    EXPECT_EQ(canvas.ink().right, -1) << "DT_CALCRECT draws nothing";
}

TEST(GdiDrawText, ClipsAndEllipsisStayInTheRectangle) {
    // Clipping cuts the text at the edge, DT_NOCLIP lets it run on, and the ellipsis shortens the
    // string itself so that it fits even without clipping.
    struct Case {
        UINT format;
        bool beyond; // ink past the rectangle's right edge
    } cases[] = {
        {DT_SINGLELINE, false},
        {DT_SINGLELINE | DT_NOCLIP, true},
        {DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        TextCanvas canvas(300, 30);
        RECT rect{0, 0, 80, 30};
        DrawTextW(canvas.dc, u"Velmora capture system", -1, &rect, c.format);
        // The right side of the ink is exclusive, so 80 still means that the last lit column is
        // 79, inside the rectangle.
        EXPECT_EQ(canvas.ink().right > 80, c.beyond) << canvas.ink().right;
    }
    TextCanvas canvas(10, 10);
    RECT rect{0, 0, 10, 10};
    EXPECT_EQ(DrawTextW(canvas.dc, nullptr, 3, &rect, 0), 0);
    // A bitmap handle is a real GDI handle of the wrong kind, which must be refused just as a null
    // text is.
    EXPECT_EQ(DrawTextW(HDC(canvas.bitmap), u"x", 1, &rect, 0), 0);
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc, u"x", -1, &size));
}

} // namespace

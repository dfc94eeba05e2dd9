// GDI+ strings on an HDC: drawn where and how the layout says, measured as drawn.
#include "canvas.h"

#include <gdiplus.h>

#include <gtest/gtest.h>

namespace {

using namespace velm_gdi_test;
using namespace Gdiplus;

// Keeps GDI+ started for one scope. Declare it before the fonts, brushes and graphics that need
// it: locals are destroyed in reverse order, so those are gone before the shutdown.
struct Session {
    ULONG_PTR token = 0;
    Session() {
        GdiplusStartupInput input;
        // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor does
        // not allow that.
        EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    }
    ~Session() { GdiplusShutdown(token); }
};

// The box around pixels that are not the background, and whether every one is pure red.
struct Ink {
    // Starts inside out, with left beyond right, so a canvas without ink is recognised by left not
    // being smaller than right. Right and bottom lie one past the last pixel.
    RECT box{1 << 20, 1 << 20, -1, -1};
    bool reds_only = true;
    uint32_t max_red = 0;
};

Ink ink_of(const Canvas& canvas) {
    Ink ink;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const uint32_t p = canvas.at(x, y);
            if (p == 0)
                continue;
            // Any green or blue in a single pixel clears the flag for good.
            ink.reds_only &= (p & 0x00FFFF) == 0;
            ink.max_red = std::max(ink.max_red, p >> 16);
            ink.box =
                RECT{std::min<LONG>(ink.box.left, x), std::min<LONG>(ink.box.top, y),
                     std::max<LONG>(ink.box.right, x + 1), std::max<LONG>(ink.box.bottom, y + 1)};
        }
    return ink;
}

TEST(GdiPlus, DrawStringLandsInsideItsMeasuredBox) {
    Session session;
    Canvas canvas(300, 120);
    // The canvas starts filled with 0x11, which ink_of would count as ink, so it is cleared to
    // zero first.
    std::fill(canvas.bits, canvas.bits + 300 * 120, 0u);
    Font font(u"Times New Roman", 24, FontStyleRegular, UnitPixel);
    ASSERT_EQ(font.GetLastStatus(), Ok);
    Graphics graphics(canvas.dc);
    ASSERT_EQ(graphics.GetLastStatus(), Ok);

    RectF measured;
    // Goes through the flat function to pass a null layout, which the wrapper's reference
    // parameter has no way to express. A length of -1 means the string is null-terminated.
    EXPECT_EQ(GdipMeasureString(graphics.native(), u"Velmora 42", -1, font.native(), nullptr,
                                nullptr, &measured, nullptr, nullptr),
              InvalidParameter)
        << "no layout rectangle";
    const RectF layout(0, 0, 1000, 1000);
    INT lines = 0;
    ASSERT_EQ(GdipMeasureString(graphics.native(), u"Velmora 42", -1, font.native(), &layout,
                                nullptr, &measured, nullptr, &lines),
              Ok);
    EXPECT_EQ(lines, 1);
    EXPECT_GE(measured.Height, 24.0f);
    EXPECT_LT(measured.Height, 40.0f);
    EXPECT_GT(measured.Width, 60.0f);

    SolidBrush half_red(Color(128, 255, 0, 0));
    // The default alignment puts the top left of the text box at (20, 30), which gives the lower
    // bounds checked below.
    ASSERT_EQ(graphics.DrawString(u"Velmora 42", -1, &font, PointF(20, 30), &half_red), Ok);
    const Ink ink = ink_of(canvas);
    ASSERT_LT(ink.box.left, ink.box.right) << "something was drawn";
    EXPECT_TRUE(ink.reds_only);
    EXPECT_GE(ink.box.left, 20);
    EXPECT_GE(ink.box.top, 30);
    // The cast drops the fraction of the measured width, and the added 1 makes up for it.
    EXPECT_LE(ink.box.right, 20 + LONG(measured.Width) + 1);
    EXPECT_LE(ink.box.bottom, 30 + LONG(measured.Height) + 1);
    // Over black, a fully covered pixel gets 255 * 128 / 255 = 128. Antialiased edges are darker,
    // so the maximum is what counts.
    EXPECT_NEAR(int(ink.max_red), 0x80, 1) << "alpha 128 halves the red";

    RectF same;
    ASSERT_EQ(graphics.MeasureString(u"Velmora 42", -1, &font, layout, &same), Ok);
    // Exact equality is meant: the wrapper and the flat function must measure the same string
    // alike.
    EXPECT_EQ(same.Width, measured.Width);
}

TEST(GdiPlus, LayoutRectangleWrapsAndClips) {
    Session session;
    Canvas canvas(200, 200);
    std::fill(canvas.bits, canvas.bits + 200 * 200, 0u);
    Font font(u"DejaVu Sans", 16, FontStyleRegular, UnitPixel);
    Graphics graphics(canvas.dc);
    SolidBrush red(Color(255, 255, 0, 0));
    RectF one, wrapped;
    graphics.MeasureString(u"capture capture", -1, &font, RectF(0, 0, 1000, 1000), &one);
    graphics.MeasureString(u"capture capture", -1, &font, RectF(0, 0, 80, 1000), &wrapped);
    // Two lines are about twice as high as one, so 1.5 separates wrapped from unwrapped without
    // relying on exact font metrics.
    EXPECT_GT(wrapped.Height, 1.5f * one.Height) << "wrapped at the layout width";

    // The rectangle runs from (10, 10) to x 90 and y 40, the limits checked below.
    ASSERT_EQ(graphics.DrawString(u"capture capture capture", -1, &font, RectF(10, 10, 80, 30),
                                  nullptr, &red),
              Ok);
    const Ink ink = ink_of(canvas);
    EXPECT_GE(ink.box.left, 10);
    EXPECT_LE(ink.box.right, 90);
    EXPECT_LE(ink.box.bottom, 40) << "clipped to the layout rectangle";
}

TEST(GdiPlus, OutsideASessionAndOnBadHandles) {
    // Built before any session, so it reports its error through its status.
    Font early(u"DejaVu Sans", 16, FontStyleRegular, UnitPixel);
    EXPECT_EQ(early.GetLastStatus(), GdiplusNotInitialized);
    HDC dc = CreateCompatibleDC(nullptr);
    {
        // The inner block destroys this object before the session below begins.
        Graphics graphics(dc);
        EXPECT_EQ(graphics.GetLastStatus(), GdiplusNotInitialized);
    }
    Session session;
    // Now that GDI+ is running, the invalid DC handle is what gets refused.
    Graphics stale(HDC(uintptr_t(0x7777770)));
    EXPECT_EQ(stale.GetLastStatus(), InvalidParameter);
    SolidBrush brush(Color(255, 0, 0, 0));
    Font font(u"DejaVu Sans", 16, FontStyleRegular, UnitPixel);
    EXPECT_NE(stale.DrawString(u"x", 1, &font, PointF(0, 0), &brush), Ok);
    Graphics graphics(dc);
    // This Graphics has a live DC, so the null font is the only thing left to refuse.
    EXPECT_EQ(graphics.DrawString(u"x", 1, nullptr, PointF(0, 0), &brush), InvalidParameter);
    EXPECT_EQ(Font(u"DejaVu Sans", 0, FontStyleRegular, UnitPixel).GetLastStatus(),
              InvalidParameter);
    DeleteDC(dc);
}

} // namespace

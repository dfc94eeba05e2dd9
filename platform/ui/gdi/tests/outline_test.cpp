// Polylines, frames and 3D edges as pixel tables.
#include "canvas.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace velm_gdi_test;

// The canvas as rows of letters, one per known colour ('?' for any other).
std::string rows(const Canvas& canvas, const std::map<uint32_t, char>& names) {
    // Row 0 comes first and every row ends in a newline, the last one too, so an expected picture
    // needs a closing "\n" as well.
    std::string out;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            auto it = names.find(canvas.at(x, y));
            out += it == names.end() ? '?' : it->second;
        }
        out += '\n';
    }
    return out;
}

TEST(GdiOutline, PolylineAndFrameRect) {
    Canvas canvas(8, 6);
    HPEN green = CreatePen(PS_SOLID, 0, RGB(0, 255, 0));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(canvas.dc, green);
    // Polyline leaves out the last pixel of the whole path: the final segment runs left from (3,
    // 3) to (1, 3) but lights only x = 3 and x = 2, so row 3 of the picture starts with "..gg".
    const POINT points[] = {{0, 0}, {3, 0}, {3, 3}, {1, 3}};
    MoveToEx(canvas.dc, 7, 5, nullptr);
    ASSERT_TRUE(Polyline(canvas.dc, points, 4));
    MoveToEx(canvas.dc, 7, 0, nullptr);
    ASSERT_TRUE(LineTo(canvas.dc, 5, 0)); // leftwards: (7, 0) and (6, 0)
    MoveToEx(canvas.dc, 7, 5, nullptr);
    // Right and bottom are exclusive, so the one-pixel frame lies on columns 4 and 7 and on rows 1
    // and 5.
    RECT frame{4, 1, 8, 6};
    ASSERT_EQ(FrameRect(canvas.dc, &frame, red), 1);
    // Canvas pixels read as 0xRRGGBB while a COLORREF holds red in its low byte, so the brush made
    // from RGB(255, 0, 0) is looked up here as 0xFF0000.
    EXPECT_EQ(rows(canvas, {{0x111111, '.'}, {0x00FF00, 'g'}, {0xFF0000, 'r'}}), "gggg..gg\n"
                                                                                 "...grrrr\n"
                                                                                 "...gr..r\n"
                                                                                 "..ggr..r\n"
                                                                                 "....r..r\n"
                                                                                 "....rrrr\n");
    POINT position{};
    MoveToEx(canvas.dc, 0, 0, &position);
    EXPECT_EQ(position.x, 7) << "Polyline leaves the current position alone";
    // A polyline needs at least two points, and a null array is refused whatever the count says.
    EXPECT_FALSE(Polyline(canvas.dc, points, 1));
    EXPECT_FALSE(Polyline(canvas.dc, nullptr, 4));
    // The pen has to leave the DC before it is deleted; the brush was only passed to FrameRect and
    // was never selected.
    SelectObject(canvas.dc, old);
    DeleteObject(green);
    DeleteObject(red);
}

TEST(GdiOutline, DrawEdgeColoursAndAdjust) {
    // h: highlight, l: light, s: shadow, d: dark shadow, f: face, as the system colours.
    auto system = [](int index) {
        // Rebuilds the COLORREF with red in the high byte, the order in which the canvas pixels
        // are compared.
        COLORREF c = GetSysColor(index);
        return uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
    };
    // A map keeps the first of two equal keys, so the pictures rely on these system colours all
    // being different from each other and from the canvas background.
    const std::map<uint32_t, char> names = {{0x111111, '.'},
                                            {system(COLOR_3DHILIGHT), 'h'},
                                            {system(COLOR_3DLIGHT), 'l'},
                                            {system(COLOR_3DSHADOW), 's'},
                                            {system(COLOR_3DDKSHADOW), 'd'},
                                            {system(COLOR_3DFACE), 'f'}};
    // The rectangle after the call shrinks only with BF_ADJUST, by two pixels on each side that
    // has an edge: the sunken case goes from {0, 0, 6, 5} to {2, 2, 4, 3}, and the etched one,
    // with top and bottom only, keeps left 0 and right 6.
    struct Row {
        UINT edge, flags;
        const char* want;
        RECT adjusted;
    } const checks[] = {
        {EDGE_SUNKEN,
         BF_RECT | BF_ADJUST,
         "sssssh\n"
         "sdddlh\n"
         "sd..lh\n"
         "sllllh\n"
         "hhhhhh\n",
         {2, 2, 4, 3}},
        {EDGE_RAISED,
         BF_RECT | BF_MIDDLE,
         "llllld\n"
         "lhhhsd\n"
         "lhffsd\n"
         "lssssd\n"
         "dddddd\n",
         {0, 0, 6, 5}},
        {EDGE_ETCHED,
         BF_TOP | BF_BOTTOM | BF_ADJUST,
         "ssssss\n"
         "hhhhhh\n"
         "......\n"
         "ssssss\n"
         "hhhhhh\n",
         {0, 2, 6, 3}},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(testing::Message() << "edge " << c.edge << " flags " << c.flags);
        // A new canvas for each case keeps its background visible, so a '.' shows that DrawEdge
        // left the middle alone when BF_MIDDLE was not given.
        Canvas canvas(6, 5);
        RECT rect{0, 0, 6, 5};
        ASSERT_TRUE(DrawEdge(canvas.dc, &rect, c.edge, c.flags));
        EXPECT_EQ(rows(canvas, names), c.want);
        EXPECT_EQ(rect.left, c.adjusted.left);
        EXPECT_EQ(rect.top, c.adjusted.top);
        EXPECT_EQ(rect.right, c.adjusted.right);
        EXPECT_EQ(rect.bottom, c.adjusted.bottom);
    }
}

} // namespace

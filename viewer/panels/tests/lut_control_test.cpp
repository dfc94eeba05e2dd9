// The curve editor: gamma tables, pixels to levels and back, tables read from level pairs, and the
// control's kinds, gamma entry, freehand drawing, Reset and notifications.
#include "panels/controls/lut_control.h"

#include "gui_fixture.h"
#include "message_pump.h"
#include "velm/ui/surface.h"

#include <QLineEdit>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velmora::testing {
namespace {

std::vector<uint32_t> Identity(int n) {
    std::vector<uint32_t> table(static_cast<size_t>(n));
    std::iota(table.begin(), table.end(), 0u);
    return table;
}

// Entry i is i^g * 255^(1-g), rounded to nearest. For g = 2 that is i * i / 255: 16 gives 256 /
// 255 = 1.004, hence 1, and 128 gives 64.25, hence 64. Both ends stay fixed at 0 and 255 for every
// gamma tried here.
TEST(CurveArithmetic, GammaTables) {
    std::vector<uint16_t> two = ql::GammaTable(256, 2.0);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[16], 1);
    EXPECT_EQ(two[128], 64);
    EXPECT_EQ(two[255], 255);
    std::vector<uint16_t> one = ql::GammaTable(256, 1.0);
    EXPECT_TRUE(std::equal(one.begin(), one.end(), Identity(256).begin()));
    // Below gamma 1 the curve leaves 0 very steeply: entry 0 must stay 0 while entry 1 already
    // jumps to 255^0.9, about 147.
    std::vector<uint16_t> small = ql::GammaTable(256, 0.1);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(small[1], uint16_t(std::pow(255.0, 0.9) + 0.5));
}

TEST(CurveArithmetic, PixelsAndLevels) {
    // A 128 x 100 window for 256 levels: two levels per pixel across, rounding down both ways.
    EXPECT_EQ(ql::PixelToLevel({0, 100}, 128, 100, 256), (ql::LevelPair{0, 0}));
    // The right and top edges lie one past the last pixel, yet must still give the top level: 255
    // * 128 / 128 = 255. The way back is not symmetric, as level 255 lands on column 127, inside
    // the window.
    EXPECT_EQ(ql::PixelToLevel({128, 0}, 128, 100, 256), (ql::LevelPair{255, 255}));
    EXPECT_EQ(ql::PixelToLevel({64, 50}, 128, 100, 256), (ql::LevelPair{127, 127}));
    EXPECT_EQ(ql::LevelToPixel(255, 255, 128, 100, 256), (ql::PixelPoint{127, 0}));
    EXPECT_EQ(ql::LevelToPixel(0, 0, 128, 100, 256), (ql::PixelPoint{0, 100}));
    // Level 100 of 256 across 512 pixels is column 200. Level 200 is about 78 rows up; rounding
    // that down before subtracting it from 100 would give 22, so 21 fixes that the rounding down
    // applies to the final y.
    EXPECT_EQ(ql::LevelToPixel(100, 200, 512, 100, 256), (ql::PixelPoint{200, 21}));
}

// Each case asks for a table of four entries. Halfway from (1, 0) to (3, 3) is 1.5, rounded up to
// 2. In the third case input 0 reads its first pair, 0, but the line towards input 3 leaves from
// the last pair there, 8: 8 - 5/3 = 6.33 gives 6, and 4.67 gives 5.
TEST(CurveArithmetic, TablesFromPairs) {
    struct Case {
        const char* what;
        std::vector<ql::LevelPair> pairs;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"N pairs at 0 .. N - 1 are the table", {{0, 3}, {1, 9}, {2, 1}, {3, 4}}, {3, 9, 1, 4}},
        {"between pairs, rounded; outside, 0", {{1, 0}, {3, 3}}, {0, 0, 2, 3}},
        {"N pairs elsewhere are interpolated", {{0, 0}, {0, 8}, {3, 3}, {3, 6}}, {0, 6, 5, 3}},
        {"the first pair at an input wins", {{0, 7}, {2, 1}, {2, 5}}, {7, 4, 1, 0}},
        {"falling", {{0, 9}, {3, 0}}, {9, 6, 3, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ql::TableFromPairs(c.pairs, 4), c.expected) << c.what;
}

class LutControl : public velm::ui::testing::GuiTest {
protected:
    static constexpr UINT kId = 1201;

    void SetUp() override {
        GuiTest::SetUp();
        parent = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 50, 750, 550});
    }
    // The windows go while their C++ objects still exist, then the objects, then the temporary
    // CWnd wrappers that FromHandle made. The base class cleans up last, since the controls are
    // children of a window it made.
    void TearDown() override {
        for (auto& control : controls)
            control->DestroyWindow();
        controls.clear();
        AfxDeleteTempMaps();
        GuiTest::TearDown();
    }
    // A control of the given client size with both kinds and N = 256, as the panel makes it.
    QlLUTControl& make_control(int width, int height) {
        controls.push_back(std::make_unique<QlLUTControl>());
        QlLUTControl& control = *controls.back();
        EXPECT_TRUE(control.CreateEx(0, QlLUTControl::kClassName, nullptr, WS_CHILD | WS_VISIBLE,
                                     CRect(0, 0, width, height), CWnd::FromHandle(parent), kId));
        control.Init(QL_KIND_GAMMA | QL_KIND_PENCIL, RGB(243, 195, 195), RGB(255, 0, 0), 256);
        // Pumping comes before the take so that messages still queued by the creation are
        // delivered now and are not counted by the test's first notifications().
        PumpMessages();
        take({});
        return control;
    }
    // The parent's notifications from control kId since the last call.
    int notifications() {
        PumpMessages();
        int count = 0;
        for (const auto& s : take({WM_COMMAND}))
            if (s.hwnd == parent && s.wparam == kId)
                ++count;
        return count;
    }
    static std::vector<uint32_t> lut(const QlLUTControl& control) {
        std::vector<uint32_t> table;
        control.GetLUT(table);
        return table;
    }
    // A freehand stroke in the curve window through the points given.
    void stroke(QlLUTControl& control, const std::vector<CPoint>& points) {
        CWnd& wnd = control.CurveWnd();
        auto at = [](CPoint p) { return MAKELPARAM(p.x, p.y); };
        wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(points.front()));
        for (size_t i = 1; i < points.size(); ++i)
            wnd.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(points[i]));
        wnd.SendMessage(WM_LBUTTONUP, 0, at(points.back()));
    }
    static CRect area(QlLUTControl& control) {
        CRect rect;
        control.CurveWnd().GetClientRect(&rect);
        return rect;
    }

    HWND parent = nullptr;
    std::vector<std::unique_ptr<QlLUTControl>> controls;
};

TEST_F(LutControl, StartsAsAGammaOneIdentityAndFollowsTheGammaGiven) {
    QlLUTControl& control = make_control(201, 214);
    EXPECT_EQ(control.CurveWnd().CurveType(), QL_CURVE_GAMMA);
    EXPECT_TRUE(control.GammaEntry().IsWindowEnabled());
    EXPECT_EQ(lut(control), Identity(256));

    control.SetGamma(2.0);
    std::vector<uint32_t> two = lut(control);
    EXPECT_EQ(two[16], 1u);
    EXPECT_EQ(two[128], 64u);
    EXPECT_EQ(two[255], 255u);
    EXPECT_EQ(notifications(), 0); // set by the program: nobody is told

    // A value out of range is limited to 10 in both the entry and the curve, so the two cannot
    // show different gammas.
    control.SetGamma(50.0);
    EXPECT_EQ(control.GammaEntry().GetValue(), 10.0);
    EXPECT_EQ(control.CurveWnd().Curve()->Gamma(), 10.0);
}

TEST_F(LutControl, TypedGammaIsClampedBeforeItReachesTheCurve) {
    QlLUTControl& control = make_control(201, 214);
    auto* edit = velm::ui::widget_of(control.GammaEntry().Edit().m_hWnd)->findChild<QLineEdit*>();
    // 25 lies above the range and ends as 10; 0 lies below it and ends as 0.1. Selecting the text
    // first makes the digits replace the old value. The number of notifications is left open, but
    // at least one must arrive.
    for (auto [typed, expected] : {std::pair{"25", 10.0}, std::pair{"0", 0.1}}) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_GE(notifications(), 1) << typed;
        EXPECT_DOUBLE_EQ(control.CurveWnd().Curve()->Gamma(), expected) << typed;
    }
}

TEST_F(LutControl, PencilStartsFromTheGammaShapeAndADragReplacesTheSweptRange) {
    QlLUTControl& control = make_control(201, 214);
    control.SetGamma(2.0);
    std::vector<uint32_t> gamma = lut(control);
    control.SelectCurve(1);
    EXPECT_EQ(control.CurveWnd().CurveType(), QL_CURVE_PENCIL);
    EXPECT_FALSE(control.GammaEntry().IsWindowEnabled());
    // Switching to Pencil takes over the pixel points of the gamma curve, so the drawing starts
    // from the shape on screen and not from a straight line.
    EXPECT_EQ(control.CurveWnd().Curve()->Points(),
              control.CurveWnd().CurveOfKind(QL_CURVE_GAMMA)->Points());
    std::vector<uint32_t> copied = lut(control);
    EXPECT_NE(copied, gamma); // through pixels: close, not exact
    for (size_t i = 0; i < 256; ++i)
        EXPECT_NEAR(double(copied[i]), double(gamma[i]), 4.0) << i;

    // A horizontal stroke at mid height from a quarter to three quarters of the width.
    CRect rect = area(control);
    int y = rect.Height() / 2, from = rect.Width() / 4, to = 3 * rect.Width() / 4;
    std::vector<CPoint> track;
    // Steps of 7 pixels leave gaps between mouse positions, which the control has to fill. The
    // last step can fall short of the right limit, so the range below is computed from the last
    // point and not from that limit.
    for (int x = from; x <= to; x += 7)
        track.push_back({x, y});
    stroke(control, track);
    // The whole stroke counts as one edit, however many moves it had, and the mouse capture is
    // given back when the button goes up.
    EXPECT_EQ(notifications(), 1);
    EXPECT_EQ(GetCapture(), nullptr);

    std::vector<uint32_t> drawn = lut(control);
    // These repeat the arithmetic of PixelToLevel for 256 levels: 255 * x / width across, and the
    // distance from the bottom edge upwards, both rounded down. At half of an even height this
    // gives 127.
    int first = 255 * from / rect.Width(), last = 255 * track.back().x / rect.Width();
    uint32_t level = uint32_t((rect.Height() - y) * 255 / rect.Height());
    for (int i = first; i <= last; ++i)
        EXPECT_EQ(drawn[size_t(i)], level) << i;
    // Entries right beside the stroke may be interpolated between a new and an old point, so the
    // comparison with the earlier curve starts three levels away on either side.
    for (int i : {0, 1, first - 3, last + 3, 254, 255})
        EXPECT_EQ(drawn[size_t(i)], copied[size_t(i)]) << i; // the ends stay
}

TEST_F(LutControl, ResetRestoresTheIdentityAndGammaOne) {
    QlLUTControl& control = make_control(201, 214);
    control.SetGamma(3.0);
    control.SelectCurve(1);
    stroke(control, {{10, 10}, {60, 10}});
    // Drops the notification of the stroke, so that the count below belongs to Reset alone.
    notifications();
    control.SendMessage(
        WM_COMMAND, MAKEWPARAM(QlLUTControl::IDC_RESET, BN_CLICKED),
        reinterpret_cast<LPARAM>(control.GetDlgItem(QlLUTControl::IDC_RESET)->m_hWnd));
    EXPECT_EQ(notifications(), 1);
    EXPECT_EQ(control.GammaEntry().GetValue(), 1.0);
    // Reset was pressed with Pencil selected. Going back to the gamma kind shows that its curve
    // was reset too, not just the one on display.
    control.SelectCurve(0);
    EXPECT_EQ(lut(control), Identity(256));
}

TEST_F(LutControl, AWholeTableReplacesEarlierStrokesInAWideWindow) {
    // The curve window is wider than the table is long: levels land on every other pixel.
    std::vector<uint32_t> table(256);
    for (size_t i = 0; i < 256; ++i)
        table[i] = uint32_t(255 - i);
    QlLUTControl& fresh = make_control(700, 300);
    QlLUTControl& drawn = make_control(700, 300);
    // With more than 512 columns for 256 levels, neighbouring levels are at least two pixels
    // apart, so a loaded table has no level of its own for the columns in between.
    ASSERT_GT(area(fresh).Width(), 512);
    for (QlLUTControl* control : {&fresh, &drawn})
        control->SelectCurve(1);
    // The points sit on odd columns and jump between top and bottom. Any that survived SetLUT
    // between two levels of the new table would pull the interpolated entries far off, and the two
    // controls would differ.
    std::vector<CPoint> zigzag;
    for (int x = 1; x < area(drawn).Width(); x += 2)
        zigzag.push_back({x, (x % 4 == 1) ? 5 : area(drawn).Height() - 5});
    stroke(drawn, zigzag);

    fresh.SetLUT(table);
    drawn.SetLUT(table);
    std::vector<uint32_t> expected = lut(fresh);
    EXPECT_EQ(lut(drawn), expected);
    // The table loaded has 0 here, but the end point of the curve holds 255. The comparison below
    // stops at 250 to stay clear of the climb towards it.
    EXPECT_EQ(expected[255], 255u); // the right end point
    for (size_t i = 0; i < 250; ++i)
        EXPECT_NEAR(double(expected[i]), double(table[i]), 4.0) << i;
}

} // namespace
} // namespace velmora::testing

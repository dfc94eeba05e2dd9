// The numeric entry: bounds both ways, spin steps, the decade slider, the edit's character filter,
// and what the parent hears from typing, the spin and the slider.
#include "panels/controls/numeric_control.h"

#include "gui_fixture.h"
#include "message_pump.h"
#include "velm/ui/surface.h"

#include <QLineEdit>
#include <QtTest/QTest>

#include <cmath>

namespace velmora::testing {
namespace {

// The bounds may come in either order. With 10 as minimum and 0 as maximum, -1 still becomes 0 and
// 11 becomes 10.
TEST(NumericArithmetic, ClampKeepsValuesInBoundsBothWays) {
    struct Case {
        double value, minimum, maximum, expected;
    } cases[] = {
        {5, 0, 10, 5},          {-1, 0, 10, 0}, {11, 0, 10, 10}, // normal
        {5, 10, 0, 5},          {-1, 10, 0, 0}, {11, 10, 0, 10}, // reversed
        {0.05, 0.1, 10.0, 0.1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ql::ClampValue(c.value, c.minimum, c.maximum), c.expected)
            << c.value << " in " << c.minimum << ".." << c.maximum;
}

TEST(NumericArithmetic, SpinIsLinearWhileTheSliderIsLogarithmic) {
    // 198 steps over 9.9 make 0.05 a step, so 1.0 is (1.0 - 0.1) / 0.05 = 18 steps up and step 19
    // is 1.05. In the reversed range, 3 lies seven steps of 1 down from 10.
    EXPECT_EQ(ql::SpinPosition(1.0, 0.1, 10.0, 198), 18);
    EXPECT_DOUBLE_EQ(ql::SpinValue(19, 0.1, 10.0, 198), 1.05);
    EXPECT_EQ(ql::SpinPosition(3.0, 10.0, 0.0, 10), 7); // reversed: counts from the minimum

    QlLog10Scale scale;
    ql::SliderTrack track{10, 110, 5};
    double low = scale.ToPosition(0.1), high = scale.ToPosition(10.0);
    // 1.0 is one decade from either end, so its thumb stands in the middle of 10..110, at 60. A
    // linear slider would put it near 19.
    EXPECT_EQ(ql::ThumbX(track, scale.ToPosition(1.0), low, high), 60);
    EXPECT_DOUBLE_EQ(scale.FromPosition(ql::TrackPosition(track, 110, low, high)), 10.0);
    EXPECT_DOUBLE_EQ(scale.FromPosition(ql::TrackPosition(track, 10, low, high)), 0.1);
}

TEST(NumericArithmetic, TheTrackLeavesRoomForTheLabels) {
    ql::SliderTrack bare = ql::MakeSliderTrack(200, 20, 1, 0, 0);
    EXPECT_EQ(bare.x0, 6);
    EXPECT_EQ(bare.x1, 193);
    EXPECT_EQ(bare.y, 9);
    // Each label's width comes off its own end of the bare track: 6 + 20 = 26 on the left and 193
    // - 30 = 163 on the right.
    ql::SliderTrack labelled = ql::MakeSliderTrack(200, 20, 1, 20, 30);
    EXPECT_EQ(labelled.x0, 26);
    EXPECT_EQ(labelled.x1, 163);
}

// A point is taken once, and not at all for integers. A minus is taken into an empty text whatever
// the caret value, and refused once there is a digit, even with a small caret value. Backspace has
// to pass the filter, or nothing could be deleted by key.
TEST(NumericArithmetic, TheEditTakesANumberAndNothingElse) {
    struct Case {
        const char16_t* text;
        int caret;
        char16_t ch;
        bool integer;
        bool accepted;
    } cases[] = {
        {u"", 0, u'7', false, true},     {u"1", 8, u'.', false, true},
        {u"1.5", 8, u'.', false, false}, {u"1", 8, u'.', true, false},
        {u"", 1, u'-', false, true},     {u"", 2, u'-', true, true},
        {u"5", 8, u'-', false, false},   {u"-5", 1, u'-', false, false},
        {u"5", 3, u'-', false, false},   {u"12", 8, VK_BACK, false, true},
        {u"12", 8, u'a', false, false},  {u"12", 8, u' ', false, false},
        {u"12", 8, u'+', false, false},  {u"12", 8, u'e', false, false},
    };
    // The text is narrowed to char for the failure message, which works because it is plain ASCII.
    // The character is printed as a number since backspace has no visible form.
    for (const Case& c : cases)
        EXPECT_EQ(ql::EditAccepts(c.text, c.caret, c.ch, c.integer), c.accepted)
            << "text \"" << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text))
            << "\" caret " << c.caret << " char " << int(c.ch) << " integer " << c.integer;
}

// The gamma entry as the curve editor makes it, in a recording parent.
class NumericControl : public velm::ui::testing::GuiTest {
protected:
    static constexpr UINT kId = 5;

    void SetUp() override {
        GuiTest::SetUp();
        parent = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 300});
        parent_wnd = CWnd::FromHandle(parent);
        // The range 0.1 to 10 in 198 steps gives the spin 0.05 a click, starting from 1.0. The
        // slider has a rectangle of its own below the entry and a logarithmic scale.
        ASSERT_TRUE(control.Create(parent_wnd, kId, CRect(60, 10, 140, 30), 0.1, 10.0, 1.0, 198,
                                   false, true, std::make_unique<QlLog10Scale>(),
                                   CRect(10, 40, 300, 60)));
        EXPECT_EQ(codes(), (std::vector<int>{0})); // posted by Create
    }
    // The slider is a window of its own and is destroyed separately, before the temporary wrappers
    // and the parent go.
    void TearDown() override {
        control.DestroyWindow();
        control.Slider().DestroyWindow();
        AfxDeleteTempMaps();
        GuiTest::TearDown();
    }

    // The codes of the control's notifications to the parent since the last call.
    std::vector<int> codes() {
        PumpMessages();
        std::vector<int> out;
        for (const auto& s : take({WM_COMMAND})) {
            EXPECT_EQ(s.hwnd, parent);
            EXPECT_EQ(LOWORD(s.wparam), kId);
            EXPECT_EQ(reinterpret_cast<HWND>(s.lparam), control.m_hWnd);
            out.push_back(HIWORD(s.wparam));
        }
        return out;
    }
    // Selecting all lets the first accepted key replace the old text; a refused key leaves text
    // and selection as they were. Return then commits the value.
    void type(const QString& keys) {
        auto* edit = velm::ui::widget_of(control.Edit().m_hWnd)->findChild<QLineEdit*>();
        control.Edit().SetFocus();
        edit->selectAll();
        QTest::keyClicks(edit, keys);
        QTest::keyClick(edit, Qt::Key_Return);
        PumpMessages();
    }
    CString edit_text() {
        CString text;
        control.Edit().GetWindowText(text);
        return text;
    }
    // Sends straight to the slider at the height of its track, so a test chooses only x. No button
    // flag is set on release.
    void mouse(UINT msg, int x) {
        control.Slider().SendMessage(msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                                     MAKELPARAM(x, control.Slider().Track().y));
    }

    HWND parent = nullptr;
    CWnd* parent_wnd = nullptr;
    QlNumericControl control;
};

TEST_F(NumericControl, TypedValuesAreClampedAndSetOnce) {
    EXPECT_EQ(edit_text(), CString(u"1.00"));
    type("25");
    EXPECT_EQ(edit_text(), CString(u"10.00"));
    EXPECT_EQ(control.GetValue(), 10.0);
    EXPECT_EQ(codes(), (std::vector<int>{QLN_VALUE_SET}));
    // A typed value moves the slider as well: 10 is the upper bound, so the thumb stands at the
    // right end.
    EXPECT_EQ(control.Slider().ThumbCenter(), control.Slider().Track().x1);

    type("0");
    EXPECT_EQ(edit_text(), CString(u"0.10"));
    EXPECT_EQ(codes(), (std::vector<int>{QLN_VALUE_SET}));

    // The old text is still there, though selected, when the minus arrives, so the minus is
    // refused. Then 1 replaces the text, the second point is dropped, and 1.25 remains.
    type("ab-1.2.5"); // letters, a late minus and a second point are refused
    EXPECT_EQ(edit_text(), CString(u"1.25"));
    // Without emptying the edit first, the minus would be refused as above and the 5 alone would
    // be a valid value.
    control.Edit().SetWindowText(u"");
    type("-5"); // a leading minus is taken: -5 is below the range
    EXPECT_EQ(edit_text(), CString(u"0.10"));
}

TEST_F(NumericControl, OneSpinClickStepsLinearly) {
    auto* spin = velm::ui::widget_of(control.Spin().m_hWnd)->findChild<QWidget*>();
    ASSERT_NE(spin, nullptr);
    // Two pixels from the top is the up half of the spin: one step of 0.05 takes 1.00 to 1.05. The
    // click is reported as a change in progress and then as the value set.
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 2));
    EXPECT_EQ(edit_text(), CString(u"1.05"));
    EXPECT_DOUBLE_EQ(control.GetValue(), 1.05);
    EXPECT_EQ(codes(), (std::vector<int>{QLN_VALUE_CHANGING, QLN_VALUE_SET}));
}

TEST_F(NumericControl, SliderClickSetsAndDragNotifiesEveryStep) {
    const ql::SliderTrack track = control.Slider().Track();
    EXPECT_EQ(control.Slider().ThumbCenter(), track.x0 + track.Length() / 2);

    // A press away from the thumb moves it there, and the click as a whole gives one final code
    // with no changing code. Five pixels in is still close to 0.1: on a track 250 long it would be
    // 0.1 * 100^(5 / 250), about 0.11.
    mouse(WM_LBUTTONDOWN, track.x0 + 5); // beside the thumb
    mouse(WM_LBUTTONUP, track.x0 + 5);
    EXPECT_EQ(control.Slider().ThumbCenter(), track.x0 + 5);
    EXPECT_EQ(codes(), (std::vector<int>{QLN_VALUE_SET}));
    EXPECT_LT(control.GetValue(), 0.2);

    int cx = control.Slider().ThumbCenter();
    // Pressing on the thumb itself reports nothing. Each move then gives one changing code, and
    // the release the final one.
    mouse(WM_LBUTTONDOWN, cx);
    mouse(WM_MOUSEMOVE, cx + 20);
    mouse(WM_MOUSEMOVE, track.x1 + 50); // beyond the end: the thumb stops there
    mouse(WM_LBUTTONUP, track.x1 + 50);
    EXPECT_EQ(codes(), (std::vector<int>{QLN_VALUE_CHANGING, QLN_VALUE_CHANGING, QLN_VALUE_SET}));
    EXPECT_EQ(control.Slider().ThumbCenter(), track.x1);
    EXPECT_EQ(edit_text(), CString(u"10.00"));
    EXPECT_EQ(GetCapture(), nullptr);
}

// Enabling and disabling the control must be passed on to the edit, the spin and the slider, or a
// part could still be operated while the entry looks disabled.
TEST_F(NumericControl, DisablingReachesEveryPart) {
    control.EnableWindow(FALSE);
    EXPECT_FALSE(control.Edit().IsWindowEnabled());
    EXPECT_FALSE(control.Spin().IsWindowEnabled());
    EXPECT_FALSE(control.Slider().IsWindowEnabled());
    control.EnableWindow(TRUE);
    EXPECT_TRUE(control.Slider().IsWindowEnabled());
}

} // namespace
} // namespace velmora::testing

// The RGB panel: offsets kept in step across edit, slider and spin, linked offsets, gains,
// the white-balance gains, and one notification per user change.
#include "panel_fixture.h"

#include "panels/linked_offsets.h"

#include "velm/ui/surface.h"

#include <QLineEdit>
#include <QtTest/QTest>

#include <array>
#include <functional>

namespace velmora::testing {
namespace {

using Offsets = std::array<int, 3>;

// In the first case green lies 10 and blue 15 below red when linked, so red at 20 gives 10 and 5.
// With {120, 0, 0}, red lies 120 above green, so green at 127 gives red 247.
TEST(LinkedOffsets, OthersFollowByTheDifferencesTakenWhenLinked) {
    struct Case {
        const char* what;
        Offsets linked_at;
        RgbChannel channel;
        int value;
        bool linked;
        Offsets want;
    } cases[] = {
        {"red moves", {10, 0, -5}, RGB_RED, 20, true, {20, 10, 5}},
        {"blue moves", {20, 10, 5}, RGB_BLUE, 0, true, {15, 5, 0}},
        {"green moves", {10, 0, -5}, RGB_GREEN, 3, true, {13, 3, -2}},
        {"nothing is clamped", {120, 0, 0}, RGB_GREEN, 127, true, {247, 127, 127}},
        {"unlinked", {10, 0, -5}, RGB_RED, 20, false, {20, 0, -5}},
    };
    for (const auto& c : cases) {
        int offsets[3] = {c.linked_at[0], c.linked_at[1], c.linked_at[2]};
        // The differences are taken before the change, since ChangeOffset then overwrites
        // `offsets` in place.
        const OffsetLinks links = CaptureOffsetLinks(offsets);
        ChangeOffset(offsets, c.channel, c.value, c.linked, links);
        EXPECT_EQ((Offsets{offsets[0], offsets[1], offsets[2]}), c.want) << c.what;
    }
}

class RgbPanel : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        ASSERT_TRUE(rgb.Create(owner_wnd));
        rgb.ShowWindow(SW_SHOW);
        // Showing the panel notifies the owner as well; those notifications are dropped here, so
        // that each test counts from zero.
        notifications();
    }
    void TearDown() override {
        // The window goes before the base fixture is torn down; `rgb` itself lives on until the
        // fixture object is destroyed.
        rgb.DestroyWindow();
        PanelTest::TearDown();
    }
    HWND item(int id) const { return ::GetDlgItem(rgb.m_hWnd, id); }
    Offsets offsets() const {
        return {rgb.GetRedOffset(), rgb.GetGreenOffset(), rgb.GetBlueOffset()};
    }
    int slider(int id) const { return int(::SendMessageW(item(id), TBM_GETPOS, 0, 0)); }
    int spin(int id) const { return int(::SendMessageW(item(id), UDM_GETPOS32, 0, 0)); }
    // A slider moved by the user to pos: its scroll message with the code given.
    void drag(int id, int pos, WORD code = TB_THUMBTRACK) {
        ::SendMessageW(item(id), TBM_SETPOS, TRUE, pos);
        // TBM_SETPOS moves the slider without telling the parent, so the scroll message of a real
        // drag follows by hand. lParam carries the slider's handle, by which the panel tells the
        // three apart.
        rgb.SendMessage(WM_HSCROLL, MAKEWPARAM(code, WORD(pos)),
                        reinterpret_cast<LPARAM>(item(id)));
    }
    void click(int id) { ::SendMessageW(item(id), BM_CLICK, 0, 0); }
    // The edit's text is typed into the Qt line edit inside the control's widget.
    QLineEdit* line(int id) const { return velm::ui::widget_of(item(id))->findChild<QLineEdit*>(); }
    // What the owner should have got after n changes that each apply once.
    std::vector<Notification> applied(size_t n) {
        return std::vector<Notification>(n, {IDD_RGB_CONTROL, PN_RGB_APPLY});
    }

    CRGBControlDlg rgb;
};

TEST_F(RgbPanel, StartsAtZeroOffsetsAndUnitGains) {
    EXPECT_EQ(offsets(), (Offsets{0, 0, 0}));
    EXPECT_EQ(text(rgb, IDC_RGB_RED_GAIN), CString(u"1.0000"));
    EXPECT_EQ(text(rgb, IDC_RGB_BLUE_GAIN), CString(u"1.0000"));
    for (int id : {IDC_RGB_RED_SLIDER, IDC_RGB_GREEN_SLIDER, IDC_RGB_BLUE_SLIDER}) {
        EXPECT_EQ(::SendMessageW(item(id), TBM_GETRANGEMIN, 0, 0), -127) << id;
        EXPECT_EQ(::SendMessageW(item(id), TBM_GETRANGEMAX, 0, 0), 127) << id;
    }
}

TEST_F(RgbPanel, LinkedOffsetsMoveTogetherAndLeaveTheRangeOnlyInTheEdits) {
    // Offsets set from code do not notify; the count of four further down depends on that.
    rgb.SetRedOffset(10);
    rgb.SetBlueOffset(-5);
    // Linking captures the differences of {10, 0, -5}: green 10 and blue 15 below red.
    click(IDC_RGB_LINK);
    drag(IDC_RGB_RED_SLIDER, 20);
    EXPECT_EQ(offsets(), (Offsets{20, 10, 5}));
    EXPECT_EQ(slider(IDC_RGB_GREEN_SLIDER), 10);
    EXPECT_EQ(spin(IDC_RGB_BLUE_SPIN), 5);
    // Zeroing a linked channel moves the others too: red lies 15 and green 5 above blue.
    click(IDC_RGB_BLUE_ZERO);
    EXPECT_EQ(offsets(), (Offsets{15, 5, 0}));

    // Unlinked, one channel moves alone; relinked, the new differences hold.
    click(IDC_RGB_LINK);
    drag(IDC_RGB_GREEN_SLIDER, 0);
    EXPECT_EQ(offsets(), (Offsets{15, 0, 0}));
    // Linked again at {15, 0, 0}, green and blue now lie 15 below red, so red at 120 gives 105 for
    // both.
    click(IDC_RGB_LINK);
    drag(IDC_RGB_RED_SLIDER, 120);
    EXPECT_EQ(offsets(), (Offsets{120, 105, 105}));
    // Three drags and one zero button. The clicks on Link add nothing.
    EXPECT_EQ(notifications(), applied(4));

    // Red 120, green 0 linked: red to 127 gives green 7; green to 127 gives red 247.
    click(IDC_RGB_LINK);
    click(IDC_RGB_GREEN_ZERO);
    click(IDC_RGB_BLUE_ZERO);
    click(IDC_RGB_LINK);
    drag(IDC_RGB_RED_SLIDER, 127);
    EXPECT_EQ(offsets(), (Offsets{127, 7, 7}));
    drag(IDC_RGB_GREEN_SLIDER, 127);
    EXPECT_EQ(offsets(), (Offsets{247, 127, 127}));
    // The edit shows the value itself, while the slider and the spin stop at the end of their
    // range, 127.
    EXPECT_EQ(text(rgb, IDC_RGB_RED_OFFSET), CString(u"247"));
    EXPECT_EQ(slider(IDC_RGB_RED_SLIDER), 127);
    EXPECT_EQ(spin(IDC_RGB_RED_SPIN), 127);
}

TEST_F(RgbPanel, EachUserChangeNotifiesOnce) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<Notification> want;
    } cases[] = {
        {"three drag steps",
         [&] {
             for (int pos : {1, 2, 3})
                 drag(IDC_RGB_RED_SLIDER, pos);
         },
         applied(3)},
        {"drag end", [&] { drag(IDC_RGB_RED_SLIDER, 3, TB_ENDTRACK); }, applied(1)},
        {"spin click",
         [&] {
             // The first child widget of the spin holds the arrows, and a point 2 pixels from its
             // top left corner hits the up arrow.
             QWidget* arrows = velm::ui::widget_of(item(IDC_RGB_GREEN_SPIN))->findChild<QWidget*>();
             QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(2, 2));
         },
         applied(1)},
        {"spin arrow key", [&] { QTest::keyClick(line(IDC_RGB_GREEN_OFFSET), Qt::Key_Up); },
         applied(1)},
        {"other scroll bar", [&] { rgb.SendMessage(WM_HSCROLL, TB_THUMBTRACK, 0); }, {}},
        {"zero", [&] { click(IDC_RGB_RED_ZERO); }, applied(1)},
        {"Unity", [&] { click(IDC_RGB_UNITY); }, applied(1)},
        {"Enter", [&] { rgb.SendMessage(WM_COMMAND, IDOK); }, applied(1)},
        {"Escape", [&] { rgb.SendMessage(WM_COMMAND, IDCANCEL); }, {}},
        {"Link", [&] { click(IDC_RGB_LINK); }, {}},
        {"Analyze", [&] { click(IDC_RGB_ANALYZE); }, {{IDD_RGB_CONTROL, PN_RGB_ANALYZE}}},
        {"closed", [&] { rgb.SendMessage(WM_CLOSE); }, {{IDD_RGB_CONTROL, PN_RGB_REFRESH}}},
        {"shown", [&] { rgb.ShowWindow(SW_SHOW); }, {{IDD_RGB_CONTROL, PN_RGB_REFRESH}}},
    };
    // The cases share one panel and run in order: the panel must be closed before "shown" can show
    // it again, and Link comes after the red zero, which would otherwise move green too.
    for (const auto& c : cases) {
        c.act();
        // Events that Qt has queued must be handled before the notifications are counted, or they
        // would be charged to the next case.
        QCoreApplication::processEvents();
        EXPECT_EQ(notifications(), c.want) << c.what;
    }
    EXPECT_EQ(rgb.GetGreenOffset(), 2); // the spin's up arrow, clicked and keyed
    EXPECT_EQ(slider(IDC_RGB_GREEN_SLIDER), 2);
}

TEST_F(RgbPanel, ApplyTakesTheWhiteBalanceGains) {
    // The gain is set to 0.5 so that the return to 1.0000 shows Apply at work: until an analysis
    // stores others, the white-balance gains are 1.
    rgb.SetGreenGain(0.5);
    click(IDC_RGB_APPLY); // before any Analyze
    EXPECT_EQ(text(rgb, IDC_RGB_GREEN_GAIN), CString(u"1.0000"));
    // Stands in for an analysis result, with index 0 for red and 2 for blue. Index 1 is left
    // alone, so green stays at 1.0.
    rgb.m_dWBGain[0] = 1.25;
    rgb.m_dWBGain[2] = 2.0;
    click(IDC_RGB_APPLY);
    EXPECT_DOUBLE_EQ(rgb.GetRedGain(), 1.25);
    EXPECT_DOUBLE_EQ(rgb.GetGreenGain(), 1.0);
    EXPECT_EQ(text(rgb, IDC_RGB_BLUE_GAIN), CString(u"2.0000"));
    EXPECT_EQ(notifications(), applied(2));
}

TEST_F(RgbPanel, ATypedValueAppliesWhenTabLeavesTheEdit) {
    ::SetActiveWindow(rgb.m_hWnd);
    HWND panel = rgb.m_hWnd;
    // IsDialogMessageW is what turns Tab into a change of focus; without it the key would not take
    // the focus off the edit as it does in a running dialog.
    gui->pre_translate = [panel](MSG& msg) { return ::IsDialogMessageW(panel, &msg) != 0; };
    struct Case {
        int id;
        const char* typed;
        std::function<void()> check;
    } cases[] = {
        {IDC_RGB_BLUE_OFFSET, "-9",
         [&] {
             EXPECT_EQ(slider(IDC_RGB_BLUE_SLIDER), -9);
             EXPECT_EQ(spin(IDC_RGB_BLUE_SPIN), -9);
         }},
        {IDC_RGB_GREEN_GAIN, "2.5", [&] { EXPECT_DOUBLE_EQ(rgb.GetGreenGain(), 2.5); }},
    };
    for (const auto& c : cases) {
        ::SetFocus(item(c.id));
        QCoreApplication::processEvents(); // the panel's activation reaches Qt
        // Selects the old text so that the typed value replaces it.
        line(c.id)->selectAll();
        QTest::keyClicks(line(c.id), c.typed);
        QTest::keyClick(line(c.id), Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_NE(::GetFocus(), item(c.id)) << c.id;
        c.check();
        // Exactly one: the single keystrokes do not notify, leaving the edit does.
        EXPECT_EQ(notifications(), applied(1)) << c.id;
    }
    // The hook holds this panel's window handle, which TearDown destroys.
    gui->pre_translate = nullptr;
}

} // namespace
} // namespace velmora::testing

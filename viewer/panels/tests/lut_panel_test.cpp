// The lookup-table panel: tables into curves and back, and what its buttons tell the main window.
#include "message_pump.h"
#include "panel_fixture.h"

#include <cmath>
#include <cstring>

namespace velmora::testing {
namespace {

// Builds a table from one function per channel. The bytes of an entry are stored blue, green, red,
// then the input index, so the initializer runs opposite to the parameters.
ORVSDI_LUT Table(BYTE (*red)(int), BYTE (*green)(int), BYTE (*blue)(int)) {
    ORVSDI_LUT lut;
    for (int i = 0; i < 256; ++i)
        lut.Entries[i] = {blue(i), green(i), red(i), BYTE(i)};
    return lut;
}

BYTE Same(int i) {
    return BYTE(i);
}
BYTE Inverse(int i) {
    return BYTE(255 - i);
}
BYTE Half(int i) {
    return BYTE(i / 2);
}

// Compares all four bytes of every entry, so the Input column must match as well as the three
// colours.
bool operator==(const ORVSDI_LUT& a, const ORVSDI_LUT& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

class LutPanel : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        ASSERT_TRUE(panel.Create(owner_wnd));
        panel.ShowWindow(SW_SHOW);
        PumpMessages();
        // Showing the panel notifies the owner too, so whatever creation and the first show have
        // sent is dropped before a test counts.
        notifications();
    }
    void TearDown() override {
        panel.DestroyWindow();
        PanelTest::TearDown();
    }
    ORVSDI_LUT lut() {
        ORVSDI_LUT out;
        EXPECT_EQ(panel.GetLUT(&out), &out);
        return out;
    }
    std::vector<int> kinds() {
        return {panel.m_Red.CurveWnd().CurveType(), panel.m_Green.CurveWnd().CurveType(),
                panel.m_Blue.CurveWnd().CurveType()};
    }

    CRGBLutDlg panel;
};

const std::vector<int> kAllGamma{QL_CURVE_GAMMA, QL_CURVE_GAMMA, QL_CURVE_GAMMA};
const std::vector<int> kAllPencil{QL_CURVE_PENCIL, QL_CURVE_PENCIL, QL_CURVE_PENCIL};

TEST_F(LutPanel, TheIdentityShowsAsGammaOneAndComesBackExactly) {
    ORVSDI_LUT identity = Table(Same, Same, Same);
    panel.SetLUT(&identity);
    EXPECT_EQ(kinds(), kAllGamma);
    EXPECT_EQ(panel.m_Red.GammaEntry().GetValue(), 1.0);
    EXPECT_TRUE(lut() == identity);

    // The inverse table moves the panel to Pencil first. Loading the identity must then bring back
    // the gamma kind, because a table that went through pixels would come back only approximately.
    ORVSDI_LUT inverse = Table(Inverse, Inverse, Inverse);
    panel.SetLUT(&inverse);
    panel.SetLUT(&identity); // back from Pencil
    EXPECT_EQ(kinds(), kAllGamma);
    EXPECT_TRUE(lut() == identity);
}

// The three channels change kind together: a single channel that differs from the identity is
// enough to put red, green and blue on Pencil.
TEST_F(LutPanel, AnyOtherTableGoesFreehandOnAllThreeChannels) {
    struct Case {
        const char* what;
        ORVSDI_LUT table;
    } cases[] = {
        {"one channel differs", Table(Same, Inverse, Same)},
        {"all zero: four equal bytes, not the identity", ORVSDI_LUT{}},
    };
    for (const Case& c : cases) {
        // Each case starts again from the identity, so a Pencil kind found afterwards comes from
        // this table and is not left over from the previous case.
        ORVSDI_LUT identity = Table(Same, Same, Same);
        panel.SetLUT(&identity);
        panel.SetLUT(&c.table);
        EXPECT_EQ(kinds(), kAllPencil) << c.what;
    }

    // The curves approximate the table; the right end point makes the top entry 255.
    ORVSDI_LUT loaded = Table(Same, Inverse, Half);
    panel.SetLUT(&loaded);
    ORVSDI_LUT back = lut();
    // Outputs may be off by 3 after the trip through pixels, but Input is the exact index. The
    // last few entries are left out because the curve climbs there to its end point: Inverse asks
    // for 0 at 255 and Half for 127, yet all three channels give 255.
    for (int i = 0; i < 250; ++i) {
        EXPECT_NEAR(back.Entries[i].Output_R, loaded.Entries[i].Output_R, 3) << i;
        EXPECT_NEAR(back.Entries[i].Output_G, loaded.Entries[i].Output_G, 3) << i;
        EXPECT_NEAR(back.Entries[i].Output_B, loaded.Entries[i].Output_B, 3) << i;
        EXPECT_EQ(back.Entries[i].Input, i);
    }
    EXPECT_EQ(back.Entries[255].Output_R, 255);
    EXPECT_EQ(back.Entries[255].Output_G, 255);
    EXPECT_EQ(back.Entries[255].Output_B, 255);
}

TEST_F(LutPanel, GammaCurvesGiveTheirTablePerChannel) {
    for (QlLUTControl* control : {&panel.m_Red, &panel.m_Green, &panel.m_Blue})
        control->SetGamma(2.2);
    ORVSDI_LUT table = lut();
    for (int i = 0; i < 256; ++i) {
        // The same curve as i^g * 255^(1-g); adding 0.5 before the cast rounds to nearest. Input
        // 128 gives about 55.98, so 56, and 255 stays 255.
        BYTE expected = BYTE(std::pow(double(i), 2.2) * std::pow(255.0, -1.2) + 0.5);
        ORVSDI_LUTEntry want{expected, expected, expected, BYTE(i)};
        EXPECT_EQ(std::memcmp(&table.Entries[i], &want, 4), 0) << i;
    }
}

TEST_F(LutPanel, ButtonsNotifyAndCurveEditsStayInThePanel) {
    struct Case {
        int id;
        WORD code;
    } cases[] = {{IDC_LUT_TRANSFER, PN_LUT_TRANSFER},
                 {IDC_LUT_LOAD, PN_LUT_LOAD},
                 {IDC_LUT_SAVE, PN_LUT_SAVE},
                 {IDC_LUT_ENABLE, PN_LUT_ENABLE}};
    // Each click must reach the owner as exactly one command with the panel's id and the button's
    // own code. The click on Enable also switches the state, which is why the table counts as
    // enabled after the loop.
    for (const Case& c : cases) {
        ::SendMessageW(::GetDlgItem(panel.m_hWnd, c.id), BM_CLICK, 0, 0);
        EXPECT_EQ(notifications(), (std::vector<Notification>{{IDD_RGB_LUT, c.code}})) << c.id;
    }
    EXPECT_TRUE(panel.IsLUTEnabled());

    panel.m_Green.SelectCurve(1);
    CWnd& curve = panel.m_Green.CurveWnd();
    curve.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    curve.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 5));
    curve.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(40, 5));
    // The owner must hear nothing of a curve edit. Pumping first matters, since a posted
    // notification would otherwise still be in the queue and the check would pass unseen.
    PumpMessages();
    EXPECT_TRUE(notifications().empty());

    // Closing only hides the panel: it can be shown again straight away, and the owner gets the
    // same visibility code both times.
    panel.SendMessage(WM_CLOSE);
    panel.ShowWindow(SW_SHOW);
    EXPECT_EQ(notifications(), (std::vector<Notification>{{IDD_RGB_LUT, PN_LUT_VISIBILITY},
                                                          {IDD_RGB_LUT, PN_LUT_VISIBILITY}}));
}

// Before Create, setters leave no trace: the zero table and the enabled flag are both ignored, and
// GetLUT hands out the identity. The output starts as zeros, so the values found must have been
// written by GetLUT.
TEST(LutPanelWithoutWindow, GivesTheIdentityAndTakesNothing) {
    CRGBLutDlg panel;
    ORVSDI_LUT zero{};
    panel.SetLUT(&zero);
    panel.SetLUTEnabled(TRUE);
    ORVSDI_LUT out{};
    panel.GetLUT(&out);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(out.Entries[i].Output_G, i);
    EXPECT_FALSE(panel.IsLUTEnabled());
}

} // namespace
} // namespace velmora::testing

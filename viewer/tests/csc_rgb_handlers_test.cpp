// The main window's handlers of the converter and RGB panels, the white balance and the
// register tester's access, each read back through the SDK on a stepped board.
#include "viewer_fixture.h"

#include <memory>

namespace velm::viewer::testing {
namespace {

using velm::sim::Pattern;

struct GrabberCloser {
    void operator()(void* h) const { ORVSDI_Done(static_cast<ORVSDI_HGRABBER>(h)); }
};
using Grabber = std::unique_ptr<std::remove_pointer_t<ORVSDI_HGRABBER>, GrabberCloser>;

class PanelHandlers : public ViewerTest {
protected:
    void start_on(Pattern pattern) {
        boot({{.pattern = pattern}});
        start();
        poll();
    }
    ORVSDI_CSC card() {
        ORVSDI_CSC csc{};
        EXPECT_EQ(ORVSDI_GetColorSpaceConverterParams(frame().m_hGrabber, 0, &csc),
                  ORVSDI_STATUS_OK);
        return csc;
    }
    void set_card(const ORVSDI_CSC& csc) {
        ASSERT_EQ(ORVSDI_SetColorSpaceConverterParams(frame().m_hGrabber, 0, &csc),
                  ORVSDI_STATUS_OK);
    }
    CString text(const CWnd& panel, int id) {
        CString out;
        panel.GetDlgItemText(id, out);
        return out;
    }
    void click(const CWnd& panel, int id) {
        ::SendMessageW(::GetDlgItem(panel.m_hWnd, id), BM_CLICK, 0, 0);
    }
    // A frame held by the display, as a snap leaves it.
    void hold_frame() {
        command(ID_SNAP_IMAGE);
        ASSERT_TRUE(show_next_frame());
    }
    CColorSpaceDlg& csc() { return frame().m_ColorSpaceDlg; }
    CRGBControlDlg& rgb() { return frame().m_RGBControlDlg; }
};

TEST_F(PanelHandlers, ConverterApplyDefaultsAndRefreshReachTheCard) {
    start_on(Pattern::bars);
    command(ID_VIEW_CSC);
    ASSERT_TRUE(csc().m_bVisible);
    EXPECT_EQ(text(csc(), IDC_CSC_Y1), CString(u"1.1602")); // the card's 297/256

    // Apply: coefficients as floats, limits clamped to a byte while the edit keeps its text.
    csc().SetDlgItemText(IDC_CSC_Y1, u"1.5");
    csc().SetDlgItemText(IDC_CSC_CROFF, u"500");
    csc().SetDlgItemText(IDC_CSC_RMAX, u"300");
    csc().SetDlgItemText(IDC_CSC_GMIN, u"16");
    click(csc(), IDC_CSC_APPLY);
    ORVSDI_CSC now = card();
    EXPECT_FLOAT_EQ(now.Y1, 1.5f);
    EXPECT_EQ(now.CrOff, 500);
    EXPECT_EQ(now.RMax, 255);
    EXPECT_EQ(now.GMin, 16);
    EXPECT_EQ(frame().m_Holder.m_Csc.RMax, 255);
    EXPECT_EQ(text(csc(), IDC_CSC_RMAX), CString(u"300"));

    // Default: the SDK's record on the card and in the panel, RGB fields included.
    now.RedOffset = 9;
    set_card(now);
    click(csc(), IDC_CSC_DEFAULT);
    now = card();
    EXPECT_EQ(now.CrOff, 512);
    EXPECT_EQ(now.RMax, 255);
    EXPECT_EQ(now.RedOffset, 0);
    EXPECT_EQ(text(csc(), IDC_CSC_Y1), CString(u"1.1640"));
    EXPECT_EQ(text(csc(), IDC_CSC_CROFF), CString(u"512"));

    // Closed, the panel is not refilled; shown again, it shows what the card now holds.
    command(ID_VIEW_CSC);
    ASSERT_FALSE(csc().m_bVisible);
    now.YOff = 80;
    set_card(now);
    csc().NotifyParent(PN_CSC_REFRESH);
    click(csc(), IDC_CSC_DEFAULT); // defaults reach the card, not the hidden panel
    EXPECT_EQ(card().YOff, 64);
    EXPECT_EQ(text(csc(), IDC_CSC_YOFF), CString(u"64"));
    now.YOff = 72;
    set_card(now);
    EXPECT_EQ(text(csc(), IDC_CSC_YOFF), CString(u"64"));
    command(ID_VIEW_CSC);
    EXPECT_EQ(text(csc(), IDC_CSC_YOFF), CString(u"72"));
}

TEST_F(PanelHandlers, RgbChangesReachTheCardClampedAndRefreshOnlyWhileShown) {
    start_on(Pattern::bars);
    command(ID_VIEW_RGB_CONTROL);
    ASSERT_TRUE(rgb().m_bVisible);
    rgb().SetRedOffset(120);
    ::SendMessageW(::GetDlgItem(rgb().m_hWnd, IDC_RGB_LINK), BM_CLICK, 0, 0);
    rgb().SetDlgItemText(IDC_RGB_BLUE_GAIN, u"1.5");
    ::SendMessageW(::GetDlgItem(rgb().m_hWnd, IDC_RGB_GREEN_SLIDER), TBM_SETPOS, TRUE, 127);
    rgb().SendMessage(WM_HSCROLL, TB_THUMBTRACK,
                      reinterpret_cast<LPARAM>(::GetDlgItem(rgb().m_hWnd, IDC_RGB_GREEN_SLIDER)));
    EXPECT_EQ(text(rgb(), IDC_RGB_RED_OFFSET), CString(u"247"));
    ORVSDI_CSC now = card();
    EXPECT_EQ(now.RedOffset, 127); // not the low byte of 247
    EXPECT_EQ(now.GreenOffset, 127);
    EXPECT_EQ(now.BlueOffset, 127);
    EXPECT_FLOAT_EQ(now.BlueGain, 1.5f);
    EXPECT_EQ(now.YOff, 64); // the converter's own fields stay

    now.RedOffset = -5;
    now.RedGain = 2.0f;
    set_card(now);
    command(ID_VIEW_RGB_CONTROL); // closing refreshes nothing
    EXPECT_EQ(rgb().GetRedOffset(), 247);
    command(ID_VIEW_RGB_CONTROL);
    EXPECT_EQ(rgb().GetRedOffset(), -5);
    EXPECT_EQ(text(rgb(), IDC_RGB_RED_GAIN), CString(u"2.0000"));
}

// Apply and Transfer end by writing the capture settings.
TEST_F(PanelHandlers, ApplyAndTransferWriteTheCaptureSettings) {
    start_on(Pattern::bars);
    struct Case {
        CFloatingDlg& panel;
        WORD code;
    };
    const Case cases[] = {
        {csc(), PN_CSC_APPLY}, {rgb(), PN_RGB_APPLY}, {frame().m_RGBLutDlg, PN_LUT_TRANSFER}};
    DWORD quality = 1;
    for (const Case& c : cases) {
        frame().m_CaptureSettingsDlg.m_nJpgQuality = quality;
        c.panel.NotifyParent(c.code);
        const UINT stored = AfxGetApp()->GetProfileInt(u"Settings", u"JPGQuality", 99);
        EXPECT_EQ(stored, quality) << c.panel.GetID();
        ++quality;
    }
}

TEST_F(PanelHandlers, AnalyzeSuggestsGainsFromTheHeldFrame) {
    start_on(Pattern::grey);
    command(ID_VIEW_RGB_CONTROL);
    click(rgb(), IDC_RGB_ANALYZE); // before any frame: nothing
    EXPECT_EQ(text(rgb(), IDC_RGB_MEAN), CString(u"Mean RGB = {0,0,0}"));
    EXPECT_EQ(text(rgb(), IDC_RGB_WB_RED), CString(u"0.000000"));

    hold_frame();
    const ORVSDI_CSC before = card();
    click(rgb(), IDC_RGB_ANALYZE);
    const int grey = int(frame().m_Holder.m_pDecoded[0]);
    CString mean;
    mean.Format(u"Mean RGB = {%d, %d, %d}", grey, grey, grey);
    EXPECT_EQ(text(rgb(), IDC_RGB_MEAN), mean);
    for (int id : {IDC_RGB_WB_RED, IDC_RGB_WB_GREEN, IDC_RGB_WB_BLUE})
        EXPECT_EQ(text(rgb(), id), CString(u"1.000000")) << id;
    const ORVSDI_CSC after = card();
    EXPECT_EQ(memcmp(&before, &after, sizeof(before)), 0);

    // The card clips blue at half the grey level: blue needs twice the gain.
    command(ID_VIEW_CSC);
    csc().SetBMax(UINT(grey / 2));
    click(csc(), IDC_CSC_APPLY);
    hold_frame();
    click(rgb(), IDC_RGB_ANALYZE);
    EXPECT_DOUBLE_EQ(rgb().m_dWBGain[2], double(grey) / (grey / 2));
    EXPECT_NEAR(rgb().m_dWBGain[2], 2.0, 0.02);
    EXPECT_DOUBLE_EQ(rgb().m_dWBGain[0], 1.0);
    click(rgb(), IDC_RGB_APPLY);
    EXPECT_NEAR(card().BlueGain, 2.0, 0.02);
}

TEST_F(PanelHandlers, AnalyzeOnBlackShowsTheMeansOnly) {
    start_on(Pattern::black);
    command(ID_VIEW_RGB_CONTROL);
    rgb().m_dWBGain[1] = 1.5;
    hold_frame();
    click(rgb(), IDC_RGB_ANALYZE);
    EXPECT_EQ(text(rgb(), IDC_RGB_MEAN), CString(u"Mean RGB = {0, 0, 0}"));
    EXPECT_EQ(text(rgb(), IDC_RGB_WB_GREEN), CString(u"0.000000"));
    EXPECT_EQ(rgb().m_dWBGain[1], 1.5);
    click(rgb(), IDC_RGB_APPLY);
    EXPECT_FLOAT_EQ(card().GreenGain, 1.5f); // finite gains only ever reach the card
}

TEST_F(PanelHandlers, TesterAccessIsTakenAndReleasedInPairs) {
    start_on(Pattern::bars);
    CCardTesterDlg& tester = frame().m_CardTesterDlg;
    Grabber other(ORVSDI_Init());
    ASSERT_NE(other, nullptr);

    // Held elsewhere: the message, and the tester closes.
    ASSERT_EQ(noexp_ORVSDI_GetTesterAccess(other.get()), ORVSDI_STATUS_OK);
    tester.ShowWindow(SW_SHOW);
    EXPECT_TRUE(pump_until([&] { return !tester.IsWindowVisible(); }));
    EXPECT_EQ(message_texts(), std::vector<std::u16string>{u"Can't access registers"});
    EXPECT_FALSE(tester.m_bVisible);
    // The close released nothing: the other instance still holds the access.
    ASSERT_EQ(noexp_ORVSDI_ReleaseTesterAccess(other.get()), ORVSDI_STATUS_OK);

    // Free: shown takes it once, a second notification takes nothing, closing releases it.
    tester.ShowWindow(SW_SHOW);
    tester.NotifyParent(PN_TESTER_VISIBILITY);
    EXPECT_NE(noexp_ORVSDI_GetTesterAccess(other.get()), ORVSDI_STATUS_OK);
    tester.SendMessage(WM_CLOSE);
    EXPECT_EQ(noexp_ORVSDI_GetTesterAccess(other.get()), ORVSDI_STATUS_OK);
    tester.NotifyParent(PN_TESTER_VISIBILITY); // closed again: nothing to release
    EXPECT_EQ(message_texts().size(), 1u);
}

TEST_F(PanelHandlers, RestoringTheMainWindowKeepsUnappliedEdits) {
    start_on(Pattern::bars);
    command(ID_VIEW_CSC);
    command(ID_VIEW_RGB_CONTROL);
    csc().SetDlgItemText(IDC_CSC_YOFF, u"99");
    rgb().SetDlgItemText(IDC_RGB_RED_OFFSET, u"33");
    frame().ShowWindow(SW_MINIMIZE);
    frame().ShowWindow(SW_RESTORE);
    pump_until([&] { return csc().IsWindowVisible(); }, std::chrono::seconds(2));
    EXPECT_EQ(text(csc(), IDC_CSC_YOFF), CString(u"99"));
    EXPECT_EQ(text(rgb(), IDC_RGB_RED_OFFSET), CString(u"33"));
    EXPECT_EQ(card().YOff, 64);
    EXPECT_EQ(card().RedOffset, 0);
}

} // namespace
} // namespace velm::viewer::testing

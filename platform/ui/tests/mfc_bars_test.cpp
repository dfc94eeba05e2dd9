// Control bars in a frame: the status bar's panes, their texts and their update-UI.
#include "gui_fixture.h"
#include "mfc_print.h"

#include <afxext.h>

namespace velm::ui::testing {
namespace {

// No update handler is mapped for this id, so the pane keeps the text given by SetPaneText through
// an idle pass.
constexpr UINT kRatePane = 49111;
constexpr UINT kDmaPane = 49103;
constexpr UINT kGrab = 32813;      // handled, checked while grabbing
constexpr UINT kSnap = 32812;      // its update handler disables it
constexpr UINT kHistogram = 32823; // nobody handles it

// The frame that the bars report to. Its counters show which commands arrived, while its two flags
// are read by the update handlers, so a changed flag shows in a bar only after the next idle pass.
class Frame : public CFrameWnd {
public:
    BOOL dma_active = FALSE;
    BOOL grabbing = FALSE;
    int grabs = 0;
    int snaps = 0;
    CStatusBar status;
    CToolBar tools;

protected:
    afx_msg void OnUpdateDma(CCmdUI* pCmdUI) {
        pCmdUI->SetText(dma_active ? u"DMA Active" : u"DMA Inactive");
    }
    afx_msg void OnGrab() {
        ++grabs;
        // Toggling means that two clicks bring the button back to unchecked.
        grabbing = !grabbing;
    }
    afx_msg void OnUpdateGrab(CCmdUI* pCmdUI) { pCmdUI->SetCheck(grabbing); }
    afx_msg void OnSnap() { ++snaps; }
    // The command has a handler but stays disabled, so snaps remaining 0 shows that the toolbar
    // holds the click back.
    afx_msg void OnUpdateSnap(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

// kHistogram has no entry here, which is what makes the idle pass disable its button.
BEGIN_MESSAGE_MAP(Frame, CFrameWnd)
ON_UPDATE_COMMAND_UI(kDmaPane, OnUpdateDma)
ON_COMMAND(kGrab, OnGrab)
ON_UPDATE_COMMAND_UI(kGrab, OnUpdateGrab)
ON_COMMAND(kSnap, OnSnap)
ON_UPDATE_COMMAND_UI(kSnap, OnUpdateSnap)
END_MESSAGE_MAP()

class Bars : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Allocated with new because a frame window deletes itself once its window is destroyed.
        // For that reason nothing here deletes it.
        frame = new Frame;
        ASSERT_TRUE(frame->Create(nullptr, u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CRect(0, 0, 500, 300)));
        // Kept apart from the frame so that TearDown can look the window up without touching an
        // object that may already be gone.
        hwnd = frame->m_hWnd;
        ASSERT_TRUE(frame->status.Create(frame));
        // Three placeholders fix the number of panes. The calls below then give panes 1 and 2 an
        // id and a width, and pane 0 stays the separator that stretches.
        const UINT separator[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
        ASSERT_TRUE(frame->status.SetIndicators(separator, 3));
        frame->status.SetPaneInfo(1, kRatePane, SBPS_NORMAL, 100);
        frame->status.SetPaneInfo(2, kDmaPane, SBPS_NORMAL, 80);
        ASSERT_TRUE(frame->tools.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        // The separator takes an index too: grab is 0, snap 1 and histogram 3, the numbers the
        // tests click on.
        const UINT buttons[] = {kGrab, kSnap, ID_SEPARATOR, kHistogram};
        frame->tools.SetButtons(buttons, 4);
    }
    // No message loop runs in these tests, so the idle update is sent by hand. The first TRUE asks
    // for commands without a handler to be disabled, and the last two reach nested windows but
    // only those with permanent objects.
    void idle() { frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE); }
    void click(int index) {
        // GetItemRect answers in the toolbar's client coordinates, the same ones mouse messages
        // carry, so the centre needs no conversion.
        CRect rect;
        frame->tools.GetItemRect(index, rect);
        LPARAM at = MAKELPARAM(rect.CenterPoint().x, rect.CenterPoint().y);
        frame->tools.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        frame->tools.SendMessage(WM_LBUTTONUP, 0, at);
    }
    void TearDown() override {
        // If a test has already destroyed the window, the handle no longer maps to the frame and
        // the second destroy is skipped.
        if (CWnd::FromHandlePermanent(hwnd) == frame)
            frame->DestroyWindow();
        // Temporary window objects are normally dropped during idle processing, which does not run
        // here.
        AfxDeleteTempMaps();
        GuiTest::TearDown();
    }
    Frame* frame = nullptr;
    HWND hwnd{};
};

TEST_F(Bars, StatusPanesLayOutFromTheLeftWithTheSeparatorTakingTheSlack) {
    CRect client, bar, first, second, third;
    frame->GetClientRect(client);
    frame->status.GetWindowRect(bar);
    // GetWindowRect gives screen coordinates, so they are converted before being compared with the
    // frame's client area.
    frame->ScreenToClient(bar);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(bar.Width(), client.Width());
    frame->status.GetItemRect(0, first);
    frame->status.GetItemRect(1, second);
    frame->status.GetItemRect(2, third);
    EXPECT_LT(first.right, second.left);
    EXPECT_LT(second.right, third.left);
    // With a padding of 6, for example, the widths would be 106 and 86, and both sides would give
    // 6. The test does not fix the padding itself.
    EXPECT_EQ(second.Width() - 100, third.Width() - 80); // same padding around both
    EXPECT_LE(third.right, bar.Width());
    EXPECT_GT(third.right, bar.Width() - 10); // the separator took what was left
    EXPECT_EQ(frame->status.CommandToIndex(kDmaPane), 2);
    // 1 is the index of a pane but not the id of one, and the lookup goes by id.
    EXPECT_EQ(frame->status.CommandToIndex(1), -1);
}

TEST_F(Bars, PaneTextsComeFromCallsAndFromUpdateHandlersAtIdleTime) {
    EXPECT_TRUE(frame->status.SetPaneText(1, u"Camera Rate:25"));
    // There are three panes, so index 7 is refused.
    EXPECT_FALSE(frame->status.SetPaneText(7, u"nowhere"));
    EXPECT_EQ(frame->status.GetPaneText(1), CString(u"Camera Rate:25"));

    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    EXPECT_EQ(frame->status.GetPaneText(2), CString(u"DMA Inactive"));
    // A pane nobody updates is left alone, even when disabling is asked for.
    EXPECT_EQ(frame->status.GetPaneStyle(1) & SBPS_DISABLED, 0u);
    frame->dma_active = TRUE;
    // The flag alone changes nothing on screen. This second pass calls OnUpdateDma again and
    // replaces the text.
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    EXPECT_EQ(frame->status.GetPaneText(2), CString(u"DMA Active"));
    frame->status.RedrawWindow(); // paints without trouble
}

TEST_F(Bars, ToolButtonsFollowUpdateUiAndOnlyEnabledOnesSendTheirCommand) {
    // The expected states come from the update handlers, so a pass is needed before the styles are
    // read and before the clicks.
    idle();
    struct Case {
        int index;
        UINT style;
    } cases[] = {{0, TBBS_BUTTON}, {1, TBBS_DISABLED}, {3, TBBS_DISABLED}};
    for (const auto& c : cases)
        EXPECT_EQ(frame->tools.GetButtonStyle(c.index), c.style) << "button " << c.index;

    click(0);
    click(1);
    click(3);
    EXPECT_EQ(frame->grabs, 1);
    EXPECT_EQ(frame->snaps, 0);
    idle();
    // SetCheck has also turned the plain button into a check box style, so both bits are expected.
    EXPECT_EQ(frame->tools.GetButtonStyle(0), UINT(TBBS_CHECKBOX | TBBS_CHECKED));
    click(0);
    idle();
    EXPECT_EQ(frame->tools.GetButtonStyle(0) & TBBS_CHECKED, 0u);

    // A press that ends off the button sends nothing.
    CRect first, second;
    frame->tools.GetItemRect(0, first);
    frame->tools.GetItemRect(3, second);
    frame->tools.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                             MAKELPARAM(first.CenterPoint().x, first.CenterPoint().y));
    frame->tools.SendMessage(WM_LBUTTONUP, 0,
                             MAKELPARAM(second.CenterPoint().x, second.CenterPoint().y));
    // The two grabs are the earlier full clicks on button 0. The press released over button 3
    // added none.
    EXPECT_EQ(frame->grabs, 2);

    // The toolbar sits on top of the client area, the status bar at its bottom.
    CRect bar;
    frame->tools.GetWindowRect(bar);
    frame->ScreenToClient(bar);
    EXPECT_EQ(bar.top, 0);
    // CreateEx was given no id, so the toolbar is found under the standard one.
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_TOOLBAR), &frame->tools);
    frame->tools.RedrawWindow();
}

} // namespace
} // namespace velm::ui::testing

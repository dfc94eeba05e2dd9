// The floating panels' common life: start-up visibility and placement from the profile, showing
// onto a monitor, Enter and Escape, and the show/close notifications.
#include "panel_fixture.h"

#include "velm/ui/monitors.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

namespace velmora::testing {
namespace {

// The seven panels as the main window owns them, created in its order.
struct Panels {
    CCaptureSettingsDlg capture;
    CCameraParamsDlg camera;
    CColorSpaceDlg converter;
    CRGBControlDlg rgb;
    CRGBLutDlg lut;
    CStatisticsDlg statistics;
    CCardTesterDlg tester;

    // Fixes the order for create and for the ids that shown returns, so expected lists must follow
    // it.
    std::vector<CFloatingDlg*> all() {
        return {&capture, &camera, &converter, &rgb, &lut, &statistics, &tester};
    }
    void create(CWnd* owner) {
        // The ASSERT ends create at the first failure, with the panel's id as its label, but does
        // not stop the calling test.
        for (CFloatingDlg* panel : all())
            ASSERT_TRUE(panel->Create(owner)) << panel->GetID();
    }
    // The panels whose window is shown.
    std::vector<UINT> shown() {
        // Besides collecting ids, this checks for each panel that m_bVisible agrees with the real
        // window state, so each use of it tests that rule too.
        std::vector<UINT> ids;
        for (CFloatingDlg* panel : all()) {
            EXPECT_EQ(bool(panel->m_bVisible), bool(panel->IsWindowVisible())) << panel->GetID();
            if (panel->IsWindowVisible())
                ids.push_back(panel->GetID());
        }
        return ids;
    }
};

// Copies no more than the vector holds; with a short value the check fails and the remaining
// fields stay zero.
WINDOWPLACEMENT placement_of(const std::vector<BYTE>& bytes) {
    WINDOWPLACEMENT placement{};
    EXPECT_EQ(bytes.size(), sizeof(placement));
    std::memcpy(&placement, bytes.data(), std::min(bytes.size(), sizeof(placement)));
    return placement;
}

CRect window_rect(const CWnd& wnd) {
    CRect rect;
    wnd.GetWindowRect(&rect);
    return rect;
}

using FloatingPanels = PanelTest;

// Covers two program starts. The first has no stored places and shows only the camera panel; its
// visibility is then changed, and the second start must show that changed state and not the
// defaults again.
TEST_F(FloatingPanels, FirstStartShowsOnlyTheCameraPanelAndRestartsAsLeft) {
    {
        Panels panels;
        panels.create(owner_wnd);
        EXPECT_EQ(panels.shown(), std::vector<UINT>{IDD_CAMERA_PARAMS});
        EXPECT_EQ(panels.camera.GetOwner()->m_hWnd, owner);
        // Hiding the panel that starts shown and showing one that starts hidden makes the two
        // starts differ in both directions.
        panels.camera.SendMessage(WM_CLOSE);
        panels.statistics.ShowWindow(SW_SHOW);
        panels.statistics.SetWindowPos(nullptr, 410, 320, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        DestroyWindow(owner); // the main window takes its panels with it
        EXPECT_EQ(panels.camera.m_hWnd, nullptr);
    }
    // Entries are named after the panel classes. The show command records whether the panel was
    // visible when the owner went, for panels that were never shown as well.
    struct Stored {
        LPCTSTR entry;
        UINT show;
    } want[] = {{u"CCameraParamsDlg", SW_HIDE}, {u"CStatisticsDlg", SW_SHOW},
                {u"CColorSpaceDlg", SW_HIDE},   {u"CCaptureSettingsDlg", SW_HIDE},
                {u"CRGBControlDlg", SW_HIDE},   {u"CRGBLutDlg", SW_HIDE},
                {u"CCardTesterDlg", SW_HIDE}};
    for (const auto& w : want)
        EXPECT_EQ(placement_of(stored(w.entry)).showCmd, w.show)
            << std::string(w.entry, w.entry + std::char_traits<char16_t>::length(w.entry));

    // The first owner was destroyed with its panels, so the second start needs a window of its
    // own. It goes into the fixture's member in place of the dead handle.
    owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 700, 500});
    Panels again;
    again.create(CWnd::FromHandle(owner));
    // The camera stays hidden because its stored state now overrides its default.
    EXPECT_EQ(again.shown(), std::vector<UINT>{IDD_STATISTICS});
    EXPECT_EQ(window_rect(again.statistics).TopLeft(), CPoint(410, 320));
    notifications();
}

// The tester takes its stored place but ignores the stored wish to be shown. The camera, which has
// nothing stored, still appears by default.
TEST_F(FloatingPanels, StoredPlacesAreTakenWithoutTheirSizeAndTheTesterStaysHidden) {
    store(u"CCardTesterDlg", placement_bytes({300, 200}, SW_SHOW));
    store(u"CStatisticsDlg", placement_bytes({320, 240}, SW_SHOW));
    Panels panels;
    const CRect template_size = [&] {
        CStatisticsDlg probe;
        probe.Create(owner_wnd);
        return window_rect(probe);
    }();
    panels.create(owner_wnd);
    EXPECT_EQ(panels.shown(), (std::vector<UINT>{IDD_CAMERA_PARAMS, IDD_STATISTICS}));
    CRect rect = window_rect(panels.statistics);
    EXPECT_EQ(rect.TopLeft(), CPoint(320, 240));
    EXPECT_EQ(rect.Size(), template_size.Size());
    EXPECT_EQ(window_rect(panels.tester).TopLeft(), CPoint(300, 200));
}

// The camera panel suits this test because its default, shown, is the opposite of the stored
// SW_HIDE. A placement has 44 bytes: with 43 the value is ignored, with 44 it is used, and with 48
// the extra bytes do no harm.
TEST_F(FloatingPanels, AStoredValueShorterThanThePlacementIsAbsent) {
    struct Case {
        size_t bytes;
        bool shown;
    } cases[] = {{0, true}, {43, true}, {44, false}, {48, false}};
    for (const auto& c : cases) {
        auto bytes = placement_bytes({250, 150}, SW_HIDE);
        bytes.resize(c.bytes);
        store(u"CCameraParamsDlg", bytes);
        CCameraParamsDlg camera;
        ASSERT_TRUE(camera.Create(owner_wnd));
        EXPECT_EQ(bool(camera.IsWindowVisible()), c.shown) << c.bytes << " bytes";
        EXPECT_EQ(bool(camera.m_bVisible), c.shown) << c.bytes << " bytes";
        // The stored corner must be taken exactly when the stored visibility is, so a value is
        // used as a whole or not at all.
        EXPECT_EQ(window_rect(camera).TopLeft() == CPoint(250, 150), !c.shown) << c.bytes;
    }
}

// The work areas are smaller than the screens: the first ends at 1040 of 1080, the second begins
// at 24. A panel at y = -400 over the second screen therefore comes down to 24 and not to 0.
TEST_F(FloatingPanels, AShownPanelIsPulledIntoTheNearestWorkArea) {
    velm::ui::set_monitor_layout({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                  {{1920, 0, 3200, 1024}, {1920, 24, 3200, 1024}}});
    CStatisticsDlg statistics;
    ASSERT_TRUE(statistics.Create(owner_wnd));
    // The expected corners are worked out from the real size, since a right or bottom limit
    // applies to the far edge: at x = 5000 the panel moves to 3200 minus its width.
    const CSize size = window_rect(statistics).Size();
    struct Case {
        CPoint at, want;
    } cases[] = {
        {{5000, 300}, {3200 - size.cx, 300}},                // right of the second screen
        {{2500, -400}, {2500, 24}},                          // above the second screen's work area
        {{-700, 2000}, {0, 1040 - size.cy}},                 // below left of the first
        {{1900, 500}, {1920, 500}},                          // across both, mostly on the second
        {{1920 - size.cx + 40, 500}, {1920 - size.cx, 500}}, // mostly on the first
        {{100, 100}, {100, 100}},                            // already inside
    };
    for (const auto& c : cases) {
        // Hides the panel first, so that it is moved while hidden and ShowWindow is a real change
        // that places it anew.
        statistics.SendMessage(WM_CLOSE);
        statistics.SetWindowPos(nullptr, c.at.x, c.at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        statistics.ShowWindow(SW_SHOW);
        EXPECT_EQ(window_rect(statistics).TopLeft(), c.want) << c.at.x << "," << c.at.y;
        // The panel is moved and never shrunk to fit.
        EXPECT_EQ(window_rect(statistics).Size(), size);
    }
}

// A stored place at the ends of int is held to the 16-bit range of window positions instead of
// overflowing; a shown panel still comes onto the screen.
TEST_F(FloatingPanels, StoredPlacesAtTheEndsOfIntAreHeldToWindowPositions) {
    velm::ui::set_monitor_layout({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
    struct Case {
        RECT stored;
        // Each axis is limited on its own, as the third case shows: INT_MAX across gives 32767
        // while INT_MIN down gives -32768.
        CPoint hidden_at;
    } cases[] = {
        {{INT_MIN, INT_MIN, INT_MIN, INT_MIN}, {-32768, -32768}},
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {32767, 32767}},
        {{INT_MAX, INT_MIN, INT_MIN, INT_MAX}, {32767, -32768}},
    };
    for (const auto& c : cases) {
        for (UINT show : {SW_HIDE, SW_SHOW}) {
            auto bytes = placement_bytes({0, 0}, show);
            // Overwrites just the rectangle in an otherwise valid placement, so the size of the
            // stored value stays right and it is not ignored.
            std::memcpy(bytes.data() + offsetof(WINDOWPLACEMENT, rcNormalPosition), &c.stored,
                        sizeof(RECT));
            store(u"CStatisticsDlg", bytes);
            CStatisticsDlg statistics;
            ASSERT_TRUE(statistics.Create(owner_wnd));
            const CRect rect = window_rect(statistics);
            if (show == SW_HIDE) {
                EXPECT_EQ(rect.TopLeft(), c.hidden_at) << c.stored.left << "," << c.stored.top;
            } else {
                EXPECT_TRUE(CRect(0, 0, 1920, 1040).PtInRect(rect.TopLeft()))
                    << c.stored.left << "," << c.stored.top;
            }
        }
    }
}

// Enter and Escape reach a dialog as the commands IDOK and IDCANCEL, which would end an ordinary
// one. Here the window must still exist and be visible after both.
TEST_F(FloatingPanels, EnterAndEscapeNeverCloseAPanelAndOnlyCameraAndRgbApplyOnEnter) {
    Panels panels;
    panels.create(owner_wnd);
    struct Case {
        CFloatingDlg* panel;
        std::vector<Notification> on_enter;
    } cases[] = {
        {&panels.capture, {}},   {&panels.camera, {{IDD_CAMERA_PARAMS, PN_CAMERA_APPLY}}},
        {&panels.converter, {}}, {&panels.rgb, {{IDD_RGB_CONTROL, PN_RGB_APPLY}}},
        {&panels.lut, {}},       {&panels.statistics, {}},
    };
    for (const auto& c : cases) {
        c.panel->ShowWindow(SW_SHOW);
        // Some panels notify when shown; that must not be taken for an answer to Enter.
        notifications();
        c.panel->SendMessage(WM_COMMAND, IDOK);
        EXPECT_EQ(notifications(), c.on_enter) << c.panel->GetID();
        c.panel->SendMessage(WM_COMMAND, IDCANCEL);
        EXPECT_TRUE(notifications().empty()) << c.panel->GetID();
        EXPECT_TRUE(::IsWindow(c.panel->m_hWnd)) << c.panel->GetID();
        EXPECT_TRUE(c.panel->IsWindowVisible()) << c.panel->GetID();
    }
}

// Showing notifies once per change from hidden; an owner minimised and restored shows its panels
// again, which is no change (the tester would take its access twice, the converter and RGB
// panels would lose unapplied edits).
TEST_F(FloatingPanels, ShowAndCloseNotifyOnceEachAndOwnerRestoreNotifiesNothing) {
    Panels panels;
    panels.create(owner_wnd);
    notifications();
    struct Case {
        CFloatingDlg* panel;
        WORD code;
    } cases[] = {{&panels.converter, PN_CSC_REFRESH},
                 {&panels.rgb, PN_RGB_REFRESH},
                 {&panels.lut, PN_LUT_VISIBILITY},
                 {&panels.tester, PN_TESTER_VISIBILITY}};
    std::vector<BOOL> visible_when_told;
    // Notes each panel's visibility at the moment its owner is told. Returning nullopt leaves the
    // message to the fixture, which still records the notification.
    handler = [&](HWND, UINT msg, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
        // The LPARAM carries the panel's window handle. The permanent map gives null for a handle
        // without a lasting object, and such commands are skipped.
        auto* panel = CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lparam));
        if (msg == WM_COMMAND && panel)
            visible_when_told.push_back(static_cast<CFloatingDlg*>(panel)->m_bVisible);
        return std::nullopt;
    };
    for (const auto& c : cases) {
        const UINT id = c.panel->GetID();
        c.panel->ShowWindow(SW_SHOW);
        // The second call finds the panel visible, so the list below must hold one notification
        // and not two.
        c.panel->ShowWindow(SW_SHOW);
        EXPECT_EQ(notifications(), (std::vector<Notification>{{id, c.code}})) << id;

        // Windows hides owned windows when their owner is minimised and shows them again on
        // restore. The panel sees real show messages here and must not take them for a change.
        ShowWindow(owner, SW_MINIMIZE);
        EXPECT_FALSE(c.panel->IsWindowVisible()) << id;
        ShowWindow(owner, SW_RESTORE);
        EXPECT_TRUE(c.panel->IsWindowVisible()) << id;
        EXPECT_TRUE(c.panel->m_bVisible) << id;
        EXPECT_TRUE(notifications().empty()) << id;

        c.panel->SendMessage(WM_CLOSE);
        EXPECT_FALSE(c.panel->IsWindowVisible()) << id;
        EXPECT_EQ(notifications(), (std::vector<Notification>{{id, c.code}})) << id;
    }
    // One pair for each of the four panels: 1 when shown, 0 when closed. The flag is thus already
    // up to date when the owner hears of the change and can be read from its handler.
    EXPECT_EQ(visible_when_told, (std::vector<BOOL>{1, 0, 1, 0, 1, 0, 1, 0}));

    // The others say nothing when shown or closed.
    for (CFloatingDlg* panel : {static_cast<CFloatingDlg*>(&panels.capture),
                                static_cast<CFloatingDlg*>(&panels.statistics)}) {
        panel->ShowWindow(SW_SHOW);
        panel->SendMessage(WM_CLOSE);
    }
    // The camera panel has been visible since creation, so it is closed first to make the
    // following show a real change.
    panels.camera.SendMessage(WM_CLOSE);
    panels.camera.ShowWindow(SW_SHOW);
    EXPECT_TRUE(notifications().empty());
}

// The numbers are the hit-test codes of WM_NCLBUTTONDOWN: 2 is the caption and 10 to 17 are the
// sizing borders, tried at both ends. The neighbours 9 and 18 and the client area, 1, must leave
// the panel active.
TEST_F(FloatingPanels, PressingOnTheCaptionOrABorderActivatesTheOwner) {
    CStatisticsDlg statistics;
    ASSERT_TRUE(statistics.Create(owner_wnd));
    statistics.ShowWindow(SW_SHOW);
    struct Case {
        UINT hit_test;
        bool activates;
    } cases[] = {{1, false}, {2, true}, {9, false}, {10, true}, {17, true}, {18, false}};
    for (const auto& c : cases) {
        // Puts the panel back in front, since the case before may have activated the owner.
        SetActiveWindow(statistics.m_hWnd);
        statistics.SendMessage(WM_NCLBUTTONDOWN, c.hit_test, 0);
        EXPECT_EQ(GetActiveWindow(), c.activates ? owner : statistics.m_hWnd) << c.hit_test;
    }
}

} // namespace
} // namespace velmora::testing

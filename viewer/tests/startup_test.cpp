// Start-up of the viewer: which board it opens, no board, a first start and a stored place.
#include "viewer_fixture.h"

#include "panels/controls/lut_control.h"
#include "panels/panels.h"
#include "velm/kernel/test_api.h"

#include <climits>
#include <functional>

namespace velm::viewer::testing {
namespace {

// Boots the test kernel with one list entry per board, starts the viewer on it, and checks the
// outcome through the frame window, the recorded messages and handles opened beside the viewer's
// own. Boot comes before every start, and a second boot needs the old app gone and the kernel shut
// down first. The placement tests go through that cycle twice: the window's place is written to
// the profile at close, altered there, and read back by the next start.
class Startup : public ViewerTest {
protected:
    // Starts, closes, changes the place written at close, and starts again; the first window's
    // size.
    CSize restart_with_stored_place(const std::function<void(RECT&)>& change) {
        boot({{}});
        start();
        const CSize first = window_rect().Size();
        close();
        app_->SetRegistryKey(u"Bramel");
        LPBYTE data = nullptr;
        UINT bytes = 0;
        // The app object outlives its window, so the profile can still be read and rewritten here.
        // GetProfileBinary allocates the buffer with new[], and the caller has to free it.
        EXPECT_TRUE(app_->GetProfileBinary(u"FloatingWindows", u"CMainFrame", &data, &bytes));
        EXPECT_EQ(bytes, sizeof(WINDOWPLACEMENT));
        WINDOWPLACEMENT placement;
        memcpy(&placement, data, sizeof(placement));
        delete[] data;
        // Only the normal rectangle changes; the show state and the other fields go back as the
        // viewer wrote them.
        change(placement.rcNormalPosition);
        app_->WriteProfileBinary(u"FloatingWindows", u"CMainFrame",
                                 reinterpret_cast<LPBYTE>(&placement), sizeof(placement));
        app_.reset();
        velm::kernel::test::shutdown();
        boot({{}});
        start();
        return first;
    }
    CRect window_rect() {
        CRect rect;
        frame().GetWindowRect(&rect);
        return rect;
    }
    // The nearest monitor is asked for, so a window left entirely off the screen still yields a
    // rectangle to compare with.
    CRect work_area() {
        MONITORINFO monitor{};
        // GetMonitorInfoW fails unless the size is set beforehand.
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoW(MonitorFromWindow(frame().m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
        return monitor.rcWork;
    }
};

TEST_F(Startup, OpensTheNextBoardWhenAnotherInstanceHoldsTheFirst) {
    boot({{}, {}});
    ORVSDI_HGRABBER other = ORVSDI_Init(); // the first board
    ASSERT_NE(other, nullptr);
    // Holding channel 0's DMA access is what marks the board as taken, beyond merely having it
    // open.
    ASSERT_EQ(ORVSDI_GetDMAAccess(other, 0), ORVSDI_STATUS_OK);
    start();
    EXPECT_NE(frame().m_hGrabber, nullptr);
    EXPECT_EQ(frame().m_nChannel, 0u);
    EXPECT_TRUE(message_texts().empty());

    // The viewer let go of the first board and holds port 0 of the second.
    ORVSDI_Done(other);
    ORVSDI_HGRABBER first = ORVSDI_Init();
    // This is granted only if the viewer kept no claim on the board it passed over.
    EXPECT_EQ(ORVSDI_GetDMAAccess(first, 0), ORVSDI_STATUS_OK);
    ORVSDI_Done(first);
    ORVSDI_HDEVENUM hEnum = ORVSDI_EnumInit();
    ORVSDI_EnumData data{};
    data.cbSize = sizeof(data);
    ORVSDI_HGRABBER second = nullptr;
    // Keeps the last board enumerated: the first pass opens board one, the second closes it and
    // opens board two.
    for (int i = 0; i < 2 && ORVSDI_EnumNext(hEnum, &data) == ORVSDI_STATUS_OK; ++i) {
        if (second)
            ORVSDI_Done(second);
        second = ORVSDI_InitByHandle(data.pDeviceInterfaceDetailData);
    }
    ORVSDI_EnumClose(hEnum);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(ORVSDI_GetDMAAccess(second, 0), ORVSDI_STATUS_OK);
    ORVSDI_Done(second);
}

TEST_F(Startup, WithoutABoardOneMessageThenAWorkingWindow) {
    boot({});
    start();
    EXPECT_EQ(message_texts(),
              std::vector<std::u16string>{u"Velmora frame grabber is unaccessible"});
    EXPECT_EQ(frame().m_hGrabber, nullptr);
    // Sent directly, the timer messages are handled before the panes are read, with no wait for
    // real timers.
    frame().SendMessage(WM_TIMER, IDT_CAMERA_STATUS);
    frame().SendMessage(WM_TIMER, IDT_GRAB_STAT);
    EXPECT_EQ(pane(ID_INDICATOR_CAMERA), CString(u"Camera offline"));
    EXPECT_EQ(pane(ID_INDICATOR_GRAB_COUNT), CString(u"Grabbing Count:0"));
    command(ID_GRAB_SEQUENCE); // the start fails: the button comes up again
    EXPECT_FALSE(frame().m_CameraParamsDlg.IsGrabbing());
    // Still the one message from the start: the failed grab adds none.
    EXPECT_EQ(message_texts().size(), 1u);
}

TEST_F(Startup, FirstStartShowsOnlyTheCameraPanelAndFreshPanes) {
    boot({{}});
    start();
    EXPECT_TRUE(frame().IsWindowVisible());
    EXPECT_TRUE(frame().m_CameraParamsDlg.IsWindowVisible());
    for (CFloatingDlg* panel : {static_cast<CFloatingDlg*>(&frame().m_CaptureSettingsDlg),
                                static_cast<CFloatingDlg*>(&frame().m_ColorSpaceDlg),
                                static_cast<CFloatingDlg*>(&frame().m_RGBControlDlg),
                                static_cast<CFloatingDlg*>(&frame().m_RGBLutDlg),
                                static_cast<CFloatingDlg*>(&frame().m_StatisticsDlg),
                                static_cast<CFloatingDlg*>(&frame().m_CardTesterDlg)})
        EXPECT_FALSE(panel->IsWindowVisible()) << panel->GetID();
    EXPECT_EQ(pane(ID_INDICATOR_CAMERA_RATE), CString(u"Camera Rate:00000"));
    EXPECT_EQ(pane(ID_INDICATOR_DMA), CString(u"DMA Inactive"));
    EXPECT_FALSE(frame().m_CameraParamsDlg.IsGrabbing());
    CString title;
    frame().m_wndToolBar.GetWindowText(title);
    EXPECT_EQ(title, CString(u"Standard toolabr"));
    EXPECT_EQ(frame().m_wndToolBar.GetCount(), 20);
    EXPECT_EQ(frame().m_wndToolBar.GetItemID(0), UINT(ID_GRAB_SEQUENCE));
    EXPECT_EQ(frame().m_wndToolBar.GetItemID(19), UINT(ID_APP_ABOUT));
}

// Windows of this procedure refuse to be made.
LRESULT CALLBACK RefuseCreation(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    // FALSE for WM_NCCREATE makes CreateWindowEx return null.
    return nMsg == WM_NCCREATE ? FALSE : DefWindowProcW(hWnd, nMsg, wParam, lParam);
}

// The lookup-table panel's curves cannot be made, so neither can the main window: the start
// ends, and the board is free again.
TEST_F(Startup, AMainWindowThatCannotBeMadeEndsTheStart) {
    boot({{}});
    // Built by hand instead of through start(), so that the result of InitInstance can be checked.
    app_ = std::make_unique<CVelmoraApp>();
    const HINSTANCE instance = AfxGetInstanceHandle();
    // A class name can be registered only once per module, so an earlier registration has to go
    // first.
    UnregisterClassW(QlLUTControl::kClassName, instance);
    WNDCLASSW refusing{};
    refusing.lpfnWndProc = RefuseCreation;
    refusing.hInstance = instance;
    refusing.lpszClassName = QlLUTControl::kClassName;
    ASSERT_TRUE(RegisterClassW(&refusing));
    const BOOL started = app_->InitInstance();
    // Removed before the checks, so the refusing class cannot reach a later test in this process.
    UnregisterClassW(QlLUTControl::kClassName, instance);
    EXPECT_FALSE(started);
    EXPECT_EQ(app_->m_pMainWnd, nullptr);
    ORVSDI_HGRABBER other = ORVSDI_Init();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ORVSDI_GetDMAAccess(other, 0), ORVSDI_STATUS_OK);
    ORVSDI_Done(other);
}

TEST_F(Startup, StoredPlacementIsPulledIntoTheWorkArea) {
    // The place written at close, moved far off the screen.
    const CSize first = restart_with_stored_place([](RECT& stored) {
        CRect moved(stored);
        moved.OffsetRect(20000, 20000);
        stored = moved;
    });
    const CRect now = window_rect();
    const CRect work = work_area();
    EXPECT_EQ(now.Size(), first);
    // The window ends flush with the work area's right edge, unless it is wider and starts at the
    // left one. For a work area from 0 to 1920, a width of 800 gives max(800, 1920) = 1920, and a
    // width of 2000 gives 2000.
    EXPECT_EQ(now.right, std::max(work.left + now.Width(), work.right));
    EXPECT_EQ(now.bottom, std::max(work.top + now.Height(), work.bottom));
}

// The ends of int overflow nothing on the way (the sanitizer build ends at the first overflow).
TEST_F(Startup, StoredPlacementAtTheEndsOfIntLandsInTheWorkArea) {
    for (LONG end : {INT_MIN, INT_MAX}) {
        const CSize first = restart_with_stored_place([end](RECT& stored) {
            // All four edges are equal, so the stored rectangle is empty, yet the window must come
            // back at its first size.
            stored = {end, end, end, end};
        });
        const CRect now = window_rect();
        const CRect work = work_area();
        EXPECT_EQ(now.Size(), first) << end;
        // With a work area from 0 to 1920 and a width of 800, INT_MIN gives a left edge of 0 and
        // INT_MAX gives 1120.
        EXPECT_EQ(now.left, end < 0 ? work.left : std::max(work.left, work.right - now.Width()));
        EXPECT_EQ(now.top, end < 0 ? work.top : std::max(work.top, work.bottom - now.Height()));
        // The next round boots again, so this one is taken down in the helper's order: window,
        // app, kernel.
        close();
        app_.reset();
        velm::kernel::test::shutdown();
    }
}

} // namespace
} // namespace velm::viewer::testing

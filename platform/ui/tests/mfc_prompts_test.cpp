// Tooltips and prompts of a frame: a toolbar button under the mouse shows its tip and its prompt
// in the status bar's message pane, a highlighted menu item its prompt, and the pane shows the
// idle text again afterwards. A bar of indicators only shows them left of its indicators, which
// keep their texts. Input is Qt's; the message is judged by its pixels.
#include "gui_fixture.h"
#include "mfc_resource.h"
#include "velm/ui/surface.h"

#include <afxext.h>
#include <afxres.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <map>

namespace velm::ui::testing {
namespace {

// Whether `done` comes true while Qt runs (a tooltip takes its wake-up delay).
template <class F> bool soon(F done) {
    return QTest::qWaitFor(done, 10000);
}

constexpr const char16_t* kIdle = u"Ready";
constexpr const char16_t* kGridPrompt = u"Show or hide the grid";
constexpr const char16_t* kSnapPrompt = u"Snap one image";

class Viewer : public CFrameWnd {
public:
    CToolBar tools;
    CStatusBar status;

protected:
    afx_msg void OnGrid() {}
    afx_msg void OnSnap() {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Viewer, CFrameWnd)
ON_COMMAND(ID_GRID, OnGrid)
ON_COMMAND(ID_SNAP, OnSnap)
END_MESSAGE_MAP()

// The status bar's panes: a message pane and an indicator, or indicators only.
class Prompts : public GuiTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        frame = new Viewer;
        ASSERT_TRUE(frame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        frame->MoveWindow(0, 0, 500, 300);
        ASSERT_TRUE(frame->tools.CreateEx(
            frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY));
        ASSERT_TRUE(frame->tools.LoadToolBar(IDR_FRAME));
        ASSERT_TRUE(frame->status.Create(frame));
        const bool message_pane = GetParam();
        const UINT panes[] = {message_pane ? UINT(ID_SEPARATOR) : UINT(ID_INDICATOR_RATE),
                              ID_INDICATOR_DMA};
        ASSERT_TRUE(frame->status.SetIndicators(panes, 2));
        hwnd = frame->m_hWnd;
        // What the message looks like with each text, drawn by the bar itself.
        for (auto text : {kIdle, kGridPrompt, kSnapPrompt}) {
            frame->status.SetWindowText(text);
            looks[text] = pane();
        }
        ASSERT_NE(looks[kIdle], looks[kGridPrompt]);
        ASSERT_NE(looks[kGridPrompt], looks[kSnapPrompt]);
    }
    void TearDown() override {
        QToolTip::hideText();
        if (CWnd::FromHandlePermanent(hwnd) == frame)
            frame->DestroyWindow();
        AfxDeleteTempMaps();
        GuiTest::TearDown();
    }

    // The message pane as painted (without one, what lies left of the first pane).
    QImage pane() {
        CRect rect;
        const int message = frame->status.CommandToIndex(ID_SEPARATOR);
        frame->status.GetItemRect(message < 0 ? 0 : message, rect);
        if (message < 0)
            rect = CRect(0, rect.top, rect.left, rect.bottom);
        QImage bar = widget_of(frame->status.m_hWnd)->grab().toImage();
        return bar.copy(rect.left, rect.top, rect.Width(), rect.Height());
    }
    bool pane_shows(const char16_t* text) { return pane() == looks[text]; }
    QWidget* toolbar() { return widget_of(frame->tools.m_hWnd); }
    QPoint button(int index) {
        CRect rect;
        frame->tools.GetItemRect(index, rect);
        return QPoint(rect.CenterPoint().x, rect.CenterPoint().y);
    }

    Viewer* frame = nullptr;
    HWND hwnd{};
    std::map<const char16_t*, QImage> looks;
};

TEST_P(Prompts, HoveredButtonsShowTipAndPromptAndLeavingBringsTheIdleTextBack) {
    frame->status.SetWindowText(u"");
    EXPECT_TRUE(soon([&] { return pane_shows(kIdle); })); // a new frame's pane shows the idle text

    QTest::mouseMove(toolbar(), button(0));
    EXPECT_TRUE(soon([&] { return pane_shows(kGridPrompt); }));
    EXPECT_TRUE(soon([&] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), QString("Grid"));

    QTest::mouseMove(toolbar(), button(2));
    EXPECT_TRUE(soon([&] { return pane_shows(kSnapPrompt); }));
    EXPECT_TRUE(soon([] { return QToolTip::text() == "Snap"; }));

    QTest::mouseMove(widget_of(frame->status.m_hWnd), QPoint(5, 5)); // off the toolbar
    EXPECT_TRUE(soon([&] { return pane_shows(kIdle); }));
}

TEST_P(Prompts, IndicatorsKeepTheirTextsAtTheRightOfTheBar) {
    QTest::mouseMove(toolbar(), button(0));
    EXPECT_TRUE(soon([&] { return pane_shows(kGridPrompt); }));
    CString text;
    frame->status.GetWindowText(text);
    EXPECT_EQ(text, CString(kGridPrompt));
    for (int pane = 0; pane < 2; ++pane) {
        const UINT id = frame->status.GetItemID(pane);
        if (id == ID_SEPARATOR)
            continue;
        CString indicator;
        indicator.LoadString(id);
        EXPECT_EQ(frame->status.GetPaneText(pane), indicator);
    }
    CRect bar, last;
    frame->status.GetClientRect(bar);
    frame->status.GetItemRect(1, last);
    EXPECT_GT(last.right, bar.right - 10);
}

TEST_P(Prompts, TipsShowWhileAnotherWindowIsActiveAndHideOffTheButton) {
    QWidget other;
    other.setGeometry(500, 0, 100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(toolbar()->isActiveWindow());

    QTest::mouseMove(toolbar(), button(2));
    EXPECT_TRUE(soon([] { return QToolTip::isVisible() && QToolTip::text() == "Snap"; }));

    CRect snap;
    frame->tools.GetItemRect(2, snap);
    QTest::mouseMove(toolbar(), QPoint(snap.right + 30, snap.CenterPoint().y)); // past the last
    EXPECT_TRUE(soon([] { return !QToolTip::isVisible(); }));
}

TEST_P(Prompts, WithoutFlyByOnlyThePressedButtonShowsItsPrompt) {
    frame->tools.SetBarStyle(frame->tools.GetBarStyle() & ~DWORD(CBRS_FLYBY));
    EXPECT_TRUE(soon([&] { return pane_shows(kIdle); }));
    QTest::mouseMove(toolbar(), button(2));
    QTest::mousePress(toolbar(), Qt::LeftButton, {}, button(2));
    EXPECT_TRUE(soon([&] { return pane_shows(kSnapPrompt); }));
    QTest::mouseRelease(toolbar(), Qt::LeftButton, {}, button(2));
    EXPECT_TRUE(soon([&] { return pane_shows(kIdle); }));
}

TEST_P(Prompts, HighlightedMenuItemsShowTheirPromptUntilTheMenuCloses) {
    EXPECT_TRUE(soon([&] { return pane_shows(kIdle); }));
    auto* bar = widget_of(hwnd)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[0]).center());
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(open, nullptr);
    QTest::mouseMove(open, open->actionGeometry(open->actions()[0]).center());
    EXPECT_TRUE(soon([&] { return pane_shows(kGridPrompt); }));
    QTest::keyClick(open, Qt::Key_Down); // past the separator to Snap
    EXPECT_TRUE(soon([&] { return pane_shows(kSnapPrompt); }));
    QTest::keyClick(open, Qt::Key_Escape);
    EXPECT_TRUE(soon([&] { return !QApplication::activePopupWidget(); }));
    EXPECT_TRUE(soon([&] { return pane_shows(kIdle); }));
}

// A frame whose creation runs a message loop (as a message box does) before it makes its bar.
class SlowStart : public CFrameWnd {
public:
    CStatusBar status;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
        const UINT panes[] = {ID_INDICATOR_RATE};
        return status.Create(this) && status.SetIndicators(panes, 1) ? 0 : -1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SlowStart, CFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

using FrameStart = GuiTest;

TEST_F(FrameStart, ABarMadeAfterAMessageLoopOfTheFramesCreationShowsTheIdleText) {
    auto* frame = new SlowStart;
    ASSERT_TRUE(frame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    EXPECT_TRUE(soon([&] {
        CString text;
        frame->status.GetWindowText(text);
        return text == CString(kIdle);
    }));
    frame->DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(StatusBars, Prompts, ::testing::Bool(), [](const auto& info) {
    return info.param ? "MessagePane" : "IndicatorsOnly";
});

} // namespace
} // namespace velm::ui::testing

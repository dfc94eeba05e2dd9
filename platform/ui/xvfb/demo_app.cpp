// The GUI layer end to end on a real X server: a frame with menu, toolbar and status bar, a view
// painting colour bars and a modeless panel with a few controls. Once shown, the program takes
// screenshots until they show the colour bars, the toolbar and status bar faces, the menu's and
// the status bar's texts and the panel's coloured boxes where GetWindowRect and GetClientRect say
// they are (exit 0), or gives up after a bounded wait (exit 1).
#include "demo_resource.h"
#include "screen_check.h"

#include <afxwin.h>
#include <afxext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using velm::ui::xvfb::Fill;
using velm::ui::xvfb::Ink;

namespace {

constexpr COLORREF kBars[] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),
                              RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255),
                              RGB(255, 128, 0), RGB(128, 0, 255)};
constexpr int kBarCount = int(std::size(kBars));
constexpr COLORREF kRedBox = RGB(200, 30, 30);
constexpr COLORREF kBlueBox = RGB(30, 30, 200);
constexpr COLORREF kBarFace = RGB(240, 240, 240); // toolbar and status bar background
constexpr int kTextWidth = 60; // where the first menu title and the first pane's text are
constexpr UINT_PTR kCheckTimer = 1;
constexpr auto kPatience = std::chrono::seconds(30);

// Bar i of a client area `width` wide.
RECT bar_rect(int i, int width, int height) {
    return RECT{width * i / kBarCount, 0, width * (i + 1) / kBarCount, height};
}

class CBarsView : public CView {
    DECLARE_DYNCREATE(CBarsView)
public:
    void OnDraw(CDC* pDC) override {
        CRect client;
        GetClientRect(client);
        for (int i = 0; i < kBarCount; ++i) {
            RECT bar = bar_rect(i, client.Width(), client.Height());
            pDC->FillSolidRect(&bar, kBars[i]);
        }
    }
};

IMPLEMENT_DYNCREATE(CBarsView, CView)

class CPanel : public CDialog {
public:
    CPanel() : m_red(kRedBox), m_blue(kBlueBox) {}

protected:
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
        if (nCtlColor == CTLCOLOR_STATIC && pWnd->GetDlgCtrlID() == IDC_RED_BOX)
            return m_red;
        if (nCtlColor == CTLCOLOR_STATIC && pWnd->GetDlgCtrlID() == IDC_BLUE_BOX)
            return m_blue;
        return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    DECLARE_MESSAGE_MAP()

private:
    CBrush m_red, m_blue;
};

BEGIN_MESSAGE_MAP(CPanel, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// Screen rectangle of a window's client area, or of the window itself.
RECT screen_client(CWnd* wnd, const RECT& client) {
    CRect r(client);
    wnd->ClientToScreen(r);
    return r;
}

class CMainFrame : public CFrameWnd {
public:
    CPanel panel;
    CToolBar toolbar;
    CStatusBar status;

    void StartChecking() {
        m_start = std::chrono::steady_clock::now();
        SetTimer(kCheckTimer, 200);
    }

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent) {
        if (nIDEvent != kCheckTimer)
            return;
        QImage screen = velm::ui::xvfb::take_screenshot();
        auto failures = velm::ui::xvfb::check_fills(screen, Expected());
        for (auto& failure : velm::ui::xvfb::check_ink(screen, Texts()))
            failures.push_back(std::move(failure));
        bool late = std::chrono::steady_clock::now() - m_start > kPatience;
        if (!failures.empty() && !late)
            return; // not painted yet: look again at the next tick
        KillTimer(kCheckTimer);
        for (const auto& failure : failures)
            std::printf("FAIL %s\n", failure.c_str());
        std::printf("%s\n", failures.empty() ? "screen matches" : "screen does not match");
        PostQuitMessage(failures.empty() ? 0 : 1);
    }
    DECLARE_MESSAGE_MAP()

private:
    std::vector<Fill> Expected() {
        std::vector<Fill> fills;
        CView* view = GetActiveView();
        CRect client;
        view->GetClientRect(client);
        for (int i = 0; i < kBarCount; ++i)
            fills.push_back({"bar " + std::to_string(i),
                             screen_client(view, bar_rect(i, client.Width(), client.Height())),
                             kBars[i]});
        for (auto [bar, name] : {std::pair<CWnd*, const char*>{&toolbar, "toolbar"},
                                 std::pair<CWnd*, const char*>{&status, "status bar"}}) {
            CRect rect;
            bar->GetWindowRect(rect);
            fills.push_back({name, rect, kBarFace});
        }
        for (auto [id, colour, name] : {std::tuple{IDC_RED_BOX, kRedBox, "red box"},
                                        std::tuple{IDC_BLUE_BOX, kBlueBox, "blue box"}}) {
            CRect box;
            panel.GetDlgItem(id)->GetWindowRect(box);
            fills.push_back({name, box, colour});
        }
        return fills;
    }

    // The menu bar above the client area and the status bar's first pane.
    std::vector<Ink> Texts() {
        CRect client;
        GetClientRect(client);
        ClientToScreen(client);
        CRect menu(client.left, client.top - GetSystemMetrics(SM_CYMENU), client.left + kTextWidth,
                   client.top);
        CRect pane;
        status.GetWindowRect(pane);
        pane.right = pane.left + kTextWidth;
        return {{"menu bar", menu}, {"status text", pane}};
    }

    std::chrono::steady_clock::time_point m_start;
};

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

class CDemoApp : public CWinApp {
public:
    BOOL InitInstance() override {
        char home[] = "/tmp/velm-xvfb-XXXXXX";
        if (mkdtemp(home)) {
            m_home = home;
            setenv("VELMORA_HOME", home, 1);
        }
        auto* frame = new CMainFrame;
        m_pMainWnd = frame;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CBarsView);
        if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr, &context))
            return FALSE;
        static const UINT buttons[] = {ID_BARS_REDRAW, ID_SEPARATOR, ID_APP_EXIT};
        static const UINT panes[] = {ID_SEPARATOR};
        if (!frame->toolbar.Create(frame) || !frame->toolbar.SetButtons(buttons, 3) ||
            !frame->status.Create(frame) || !frame->status.SetIndicators(panes, 1))
            return FALSE;
        frame->MoveWindow(0, 0, 640, 480);
        frame->RecalcLayout();
        frame->InitialUpdateFrame(nullptr, TRUE);
        frame->ShowWindow(SW_SHOW);

        if (!frame->panel.Create(IDD_PANEL, frame))
            return FALSE;
        frame->panel.SetDlgItemText(IDC_NAME, u"name");
        frame->panel.SetWindowPos(nullptr, 700, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        frame->panel.ShowWindow(SW_SHOW);
        frame->StartChecking();
        return TRUE;
    }

    int ExitInstance() override {
        if (!m_home.empty())
            std::filesystem::remove_all(m_home);
        return CWinApp::ExitInstance();
    }

private:
    std::string m_home;
};

CDemoApp theApp;

} // namespace

// The viewer end to end on a real X server. The application object runs as the program's entry
// runs it, on the default free-running board. Once the window is up, screenshots of the root
// window must show the camera panel painted where it first stands (over the main window), each
// toolbar button's pictogram (its cell of the strip rendered at build time, each a drawing of
// its own, not a plain square). With the pointer resting on a toolbar button (xdotool), its tip
// must show and the status bar its prompt left of the indicators, both painted; with the pointer
// gone, the tip goes and the status bar shows "Ready" again. Then the View menu's pop-up, opened by
// an xdotool click on its title, must be painted. Then xdotool clicks the Grab Sequence button
// through the X server; screenshots of the root window follow until the frame number stamped into
// the view has changed. Each screenshot's view must equal, pixel for pixel, the SDK's decode (with
// the viewer's camera data and converter) of the frame whose number it shows, taken afterwards from
// a stepped board of the same description. Exit code 0 when all holds.
#include "app/velmora_app.h"
#include "frame/main_frame.h"
#include "resource.h"
#include "panels/panels_resource.h"
#include "screen_check.h"

#include "velm/kernel/test_api.h"
#include "velm/sim/machine.h"
#include "velm/sim/stamp.h"

#include "velm_regs.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolTip>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(90);
constexpr auto kClickPatience = std::chrono::seconds(3);
constexpr auto kLookInterval = std::chrono::seconds(2);
constexpr int kMaxClicks = 5;

using velm::ui::xvfb::Ink;

// A fresh VELMORA_HOME for the whole run, made before the application object touches it.
struct TempHome {
    std::string path;
    TempHome() {
        char pattern[] = "/tmp/velm-viewer-xvfb-XXXXXX";
        if (mkdtemp(pattern)) {
            path = pattern;
            setenv("VELMORA_HOME", pattern, 1);
        }
    }
    ~TempHome() {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};
TempHome g_home;

bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// The view as a screenshot showed it, with what the viewer decoded it with.
struct Shot {
    uint32_t number = 0;
    std::vector<BYTE> bgr; // width x height, 3 bytes a pixel, no padding
    ORVSDI_CameraData camera{};
    ORVSDI_CSC csc{};
};

// The screenshot's rectangle as top-down BGR lines.
std::vector<BYTE> CropBgr(const QImage& screen, const CRect& rect) {
    std::vector<BYTE> bgr(size_t(rect.Width()) * rect.Height() * 3);
    BYTE* out = bgr.data();
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const QRgb p = screen.pixel(x, y);
            *out++ = BYTE(qBlue(p));
            *out++ = BYTE(qGreen(p));
            *out++ = BYTE(qRed(p));
        }
    return bgr;
}

std::optional<uint32_t> StampOf(const std::vector<BYTE>& bgr, unsigned width, unsigned height) {
    velm::sim::RawLayout layout;
    layout.pixel_format = PIXEL_FORMAT_RGB_24BIT;
    layout.width = width;
    layout.height = height;
    return velm::sim::read_frame_stamp(bgr.data(), bgr.size(), layout);
}

// Drives the running viewer from a thread timer: clicks, then screenshots.
class Driver {
public:
    static Driver& Get() {
        static Driver driver;
        return driver;
    }
    void Start() {
        m_start = Clock::now();
        SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) { Get().Tick(); });
    }
    bool Finished() const { return m_shots.size() == 2; }
    const std::vector<Shot>& Shots() const { return m_shots; }
    const std::string& Failure() const { return m_failure; }

private:
    CMainFrame* Frame() const { return static_cast<CMainFrame*>(AfxGetMainWnd()); }

    void Tick() {
        if (m_done)
            return;
        CMainFrame* frame = Frame();
        if (!frame || !frame->IsWindowVisible())
            return;
        if (Clock::now() - m_start > kPatience) {
            if (!m_unpainted.empty())
                Fail("not painted on the screen: " + m_unpainted);
            else
                Fail("no two different frames shown in time (" + std::to_string(m_shots.size()) +
                     " seen, " + std::to_string(m_clicks) + " clicks)");
            return;
        }
        if (m_phase == Phase::Panel) {
            if (Painted(PanelParts(frame->m_CameraParamsDlg)))
                m_phase = Phase::Toolbar;
            return;
        }
        if (m_phase == Phase::Toolbar) {
            if (!MovePanelsOffTheView(*frame) && ShowsPictograms(frame->m_wndToolBar))
                m_phase = Phase::Tip;
            return;
        }
        if (m_phase == Phase::Tip) {
            LookAtTip(*frame);
            return;
        }
        if (m_phase == Phase::Menu) {
            LookAtViewMenu();
            return;
        }
        if (!frame->m_CameraParamsDlg.IsGrabbing()) {
            if (m_clicks >= kMaxClicks)
                Fail("Grab Sequence clicked " + std::to_string(m_clicks) + " times, no grab");
            else if (m_clicks == 0 || Clock::now() - m_lastClick > kClickPatience)
                ClickGrabSequence(*frame);
            return;
        }
        // A screenshot holds the GUI thread for a while: leave it time to paint in between.
        if (Clock::now() - m_lastLook > kLookInterval) {
            Look(*frame);
            m_lastLook = Clock::now();
        }
    }

    // The camera panel's window and two of its controls; none while it is hidden.
    static std::vector<Ink> PanelParts(CWnd& panel) {
        if (!panel.IsWindowVisible())
            return {};
        std::vector<Ink> parts(3);
        parts[0].name = "camera panel";
        panel.GetWindowRect(&parts[0].rect);
        parts[1].name = "camera panel's Start grab button";
        panel.GetDlgItem(IDC_CAM_GRAB)->GetWindowRect(&parts[1].rect);
        parts[2].name = "camera panel's Format field";
        panel.GetDlgItem(IDC_CAM_VIDEO_FORMAT)->GetWindowRect(&parts[2].rect);
        return parts;
    }

    // True when a screenshot shows the window (the first part) painted and text in every part.
    // Until then the screen is looked at again at each tick.
    bool Painted(const std::vector<Ink>& parts) {
        if (parts.empty())
            return false;
        const QImage screen = velm::ui::xvfb::take_screenshot();
        auto failures = velm::ui::xvfb::check_painted(screen, {parts.front()});
        for (auto& failure : velm::ui::xvfb::check_ink(screen, parts))
            failures.push_back(std::move(failure));
        m_unpainted.clear();
        for (const auto& failure : failures)
            m_unpainted += (m_unpainted.empty() ? "" : "; ") + failure;
        return failures.empty();
    }

    static size_t Colours(const QImage& image) {
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        return colours.size();
    }

    // True when a screenshot shows every enabled button of the toolbar with its own cell of the
    // strip (a checked button's image lies one pixel down and right) and no two cells alike.
    bool ShowsPictograms(CToolBar& bar) {
        const QImage strip(QString::fromUtf8(VELMORA_TOOLBAR_PNG));
        if (strip.isNull()) {
            Fail("cannot read " + std::string(VELMORA_TOOLBAR_PNG));
            return false;
        }
        const QImage screen = velm::ui::xvfb::take_screenshot();
        const QSize cell(16, 15);
        std::vector<QImage> cells;
        m_unpainted.clear();
        for (int i = 0, image = 0; i < bar.GetCount(); ++i) {
            if (bar.GetButtonStyle(i) & TBBS_SEPARATOR)
                continue;
            const QImage want = strip.copy(QRect(QPoint(image++ * cell.width(), 0), cell))
                                    .convertToFormat(QImage::Format_RGB32);
            for (const QImage& other : cells)
                if (other == want)
                    m_unpainted += "button " + std::to_string(i) + " looks like another; ";
            if (Colours(want) < 3)
                m_unpainted += "button " + std::to_string(i) + " shows no pictogram; ";
            cells.push_back(want);
            if (bar.GetButtonStyle(i) & TBBS_DISABLED)
                continue; // the grid below 400 %: drawn greyed
            CRect button;
            bar.GetItemRect(i, &button);
            bar.ClientToScreen(&button);
            const QPoint at(button.left + (button.Width() - cell.width()) / 2,
                            button.top + (button.Height() - cell.height()) / 2);
            auto shown = [&](int shift) {
                return screen.copy(QRect(at + QPoint(shift, shift), cell))
                           .convertToFormat(QImage::Format_RGB32) == want;
            };
            if (!shown(0) && !shown(1))
                m_unpainted += "toolbar button " + std::to_string(i) + "'s pictogram; ";
        }
        return m_unpainted.empty();
    }

    // Part of a command's string: 0 its prompt (the whole of a string without a newline), 1
    // its tooltip.
    static QString PartOf(UINT nID, int part) {
        CString full;
        full.LoadString(nID);
        const int newline = full.Find(u'\n');
        CString text = full;
        if (part == 1)
            text = newline < 0 ? CString() : full.Mid(newline + 1);
        else if (newline >= 0)
            text = full.Left(newline);
        return QString::fromUtf16(text.GetString());
    }

    // The visible tooltip's window, if one shows.
    static QWidget* ShownTip() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QTipLabel") && widget->isVisible())
                return widget;
        return nullptr;
    }

    // True when the tip shows `tip` (none when empty) and the status bar its message `prompt`,
    // both painted on the screen, with the first indicator's text kept; else m_unpainted says
    // what is missing. The bar's panes are indicators only: the message stands left of them.
    bool ShowsTipAndPrompt(CStatusBar& status, const QString& tip, const QString& prompt) {
        m_unpainted.clear();
        QWidget* shown = ShownTip();
        if (!tip.isEmpty() && (!shown || QToolTip::text() != tip))
            m_unpainted += "no tip \"" + tip.toStdString() + "\"; ";
        if (tip.isEmpty() && shown)
            m_unpainted += "the tip \"" + QToolTip::text().toStdString() + "\" stays; ";
        CString message;
        status.GetWindowText(message);
        const QString text = QString::fromUtf16(message.GetString());
        if (text != prompt)
            m_unpainted += "the status bar's message is \"" + text.toStdString() + "\", not \"" +
                           prompt.toStdString() + "\"; ";
        if (status.GetPaneText(0).Left(12) != CString(u"Camera Rate:"))
            m_unpainted += "the first pane lost its camera rate; ";
        if (!m_unpainted.empty())
            return false;
        CRect first;
        status.GetItemRect(0, &first);
        std::vector<Ink> parts(1);
        parts[0].name = "the status bar's message \"" + prompt.toStdString() + "\"";
        parts[0].rect = CRect(0, first.top, first.left, first.bottom);
        status.ClientToScreen(&parts[0].rect);
        if (shown) {
            const QRect at = shown->frameGeometry();
            parts.push_back({"the tip \"" + tip.toStdString() + "\"",
                             {at.left(), at.top(), at.right() + 1, at.bottom() + 1}});
        }
        const QImage screen = velm::ui::xvfb::take_screenshot();
        for (const auto& failure : velm::ui::xvfb::check_ink(screen, parts))
            m_unpainted += failure + "; ";
        return m_unpainted.empty();
    }

    // Rests the pointer on the camera parameters button until its tip shows and the status bar
    // its prompt, then moves the pointer off the window: the tip goes and "Ready" comes back.
    void LookAtTip(CMainFrame& frame) {
        CToolBar& bar = frame.m_wndToolBar;
        CStatusBar& status = frame.m_wndStatusBar;
        if (m_tipSeen) {
            if (ShowsTipAndPrompt(status, QString(), PartOf(AFX_IDS_IDLEMESSAGE, 0)))
                m_phase = Phase::Menu;
            else if (Clock::now() - m_lastClick > kClickPatience)
                Fail("after the pointer left the toolbar: " + m_unpainted);
            return;
        }
        if (ShowsTipAndPrompt(status, PartOf(ID_VIEW_CAMERA_PARAMS, 1),
                              PartOf(ID_VIEW_CAMERA_PARAMS, 0))) {
            m_tipSeen = true;
            MovePointer(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
            return;
        }
        if (m_hovers > 0 && Clock::now() - m_lastClick < kClickPatience)
            return;
        if (m_hovers >= kMaxClicks) {
            Fail("resting on the camera parameters button " + std::to_string(m_hovers) +
                 " times: " + m_unpainted);
            return;
        }
        CRect button;
        bar.GetItemRect(bar.CommandToIndex(ID_VIEW_CAMERA_PARAMS), &button);
        bar.ClientToScreen(&button);
        ++m_hovers;
        // From below the bar, so that each rest is a new one.
        MovePointer(button.CenterPoint().x, button.bottom + 40);
        MovePointer(button.CenterPoint().x, button.CenterPoint().y);
    }

    void MovePointer(int x, int y) {
        m_lastClick = Clock::now();
        const std::string command =
            "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y);
        if (!Run(command))
            Fail("xdotool failed: " + command);
    }

    // Clicks the View menu's title on the menu bar, then waits for its pop-up to be painted and
    // closes it.
    void LookAtViewMenu() {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) {
            if (m_menuClicks == 0 || Clock::now() - m_lastClick > kClickPatience)
                ClickViewMenu();
            return;
        }
        const QRect at = popup->frameGeometry();
        const RECT rect{at.left(), at.top(), at.right() + 1, at.bottom() + 1};
        if (!Painted({Ink{"View menu pop-up", rect}}))
            return;
        popup->close();
        m_phase = Phase::Grab;
    }

    void ClickViewMenu() {
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* bar = qobject_cast<QMenuBar*>(widget);
            if (!bar || !bar->isVisible())
                continue;
            for (QAction* action : bar->actions()) {
                if (action->text().remove(u'&') != u"View")
                    continue;
                const QPoint at = bar->mapToGlobal(bar->actionGeometry(action).center());
                ++m_menuClicks;
                m_lastClick = Clock::now();
                const std::string command = "xdotool mousemove --sync " + std::to_string(at.x()) +
                                            " " + std::to_string(at.y()) + " click 1";
                if (!Run(command))
                    Fail("xdotool failed: " + command);
                return;
            }
        }
    }

    // Clicks the toolbar button and moves the pointer off the window before a tooltip shows.
    void ClickGrabSequence(CMainFrame& frame) {
        MovePanelsOffTheView(frame);
        CRect button, bar;
        frame.m_wndToolBar.GetItemRect(frame.m_wndToolBar.CommandToIndex(ID_GRAB_SEQUENCE),
                                       &button);
        frame.m_wndToolBar.GetClientRect(&bar);
        CRect inside;
        inside.IntersectRect(&bar, &button);
        if (button.IsRectEmpty() || inside != button)
            return; // not laid out yet
        frame.m_wndToolBar.ClientToScreen(&button);
        const CPoint at = button.CenterPoint();
        const int far_x = GetSystemMetrics(SM_CXSCREEN) - 1;
        const int far_y = GetSystemMetrics(SM_CYSCREEN) - 1;
        ++m_clicks;
        m_lastClick = Clock::now();
        const std::string command = "xdotool mousemove --sync " + std::to_string(at.x) + " " +
                                    std::to_string(at.y) + " click 1 mousemove " +
                                    std::to_string(far_x) + " " + std::to_string(far_y);
        if (!Run(command))
            Fail("xdotool failed: " + command);
    }

    // The camera panel shows at first start: it must not cover the picture. The frame grows
    // when the grab fits it to the picture, so this runs again before each look; true when a
    // panel had to move (the view then needs time to repaint).
    bool MovePanelsOffTheView(CMainFrame& frame) {
        CRect window;
        frame.GetWindowRect(&window);
        bool moved = false;
        for (HWND hWnd : frame.m_FloatingWindows) {
            CRect panel;
            ::GetWindowRect(hWnd, &panel);
            if (!IsWindowVisible(hWnd) || (GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) ||
                panel.left >= window.right)
                continue;
            SetWindowPos(hWnd, nullptr, window.right, window.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            moved = true;
        }
        return moved;
    }

    void Look(CMainFrame& frame) {
        if (MovePanelsOffTheView(frame))
            return;
        const ORVSDI_CameraStatus& status = frame.m_Holder.m_CameraData.CameraStatus;
        CRect view;
        frame.m_wndView.GetClientRect(&view);
        frame.m_wndView.ClientToScreen(&view);
        const CRect picture(view.TopLeft(), CSize(status.Width, status.Height));
        const QImage screen = velm::ui::xvfb::take_screenshot();
        if (screen.isNull()) {
            Fail("no screenshot of the screen");
            return;
        }
        if (view.Width() < picture.Width() || view.Height() < picture.Height() ||
            !screen.rect().contains(
                QRect(picture.left, picture.top, picture.Width(), picture.Height()))) {
            return; // not fitted to the picture yet
        }
        Shot shot;
        shot.bgr = CropBgr(screen, picture);
        const auto number = StampOf(shot.bgr, picture.Width(), picture.Height());
        if (!number || (!m_shots.empty() && *number == m_shots.back().number))
            return;
        shot.number = *number;
        WaitForSingleObject(frame.m_mtxDisplay, INFINITE);
        shot.camera = frame.m_Holder.m_CameraData;
        shot.csc = frame.m_Holder.m_Csc;
        ReleaseMutex(frame.m_mtxDisplay);
        std::printf("screenshot shows frame %u\n", shot.number);
        m_shots.push_back(std::move(shot));
        if (Finished())
            Close(frame);
    }

    void Fail(const std::string& why) {
        m_failure = why;
        if (CMainFrame* frame = Frame())
            Close(*frame);
    }

    void Close(CMainFrame& frame) {
        m_done = true;
        frame.PostMessage(WM_CLOSE);
    }

    enum class Phase { Panel, Toolbar, Tip, Menu, Grab };

    Phase m_phase = Phase::Panel;
    std::string m_unpainted; // what the last screenshot did not show
    int m_menuClicks = 0;
    int m_hovers = 0;       // rests of the pointer on the button whose tip is looked for
    bool m_tipSeen = false; // and the tip showed
    Clock::time_point m_start;
    Clock::time_point m_lastClick;
    Clock::time_point m_lastLook;
    int m_clicks = 0;
    bool m_done = false;
    std::vector<Shot> m_shots;
    std::string m_failure;
};

// Frames of a stepped board of the default description, grabbed through the SDK.
class ReferenceBoard {
public:
    ReferenceBoard() {
        velm::sim::MachineConfig config = velm::sim::default_machine_config();
        config.boards.at(0).stepped = true;
        m_machine = velm::sim::SimMachine::create(config);
        if (velm::kernel::test::boot(m_machine, VELMKD_PATH) != 0)
            return;
        m_hGrabber = ORVSDI_Init();
        if (m_hGrabber && ORVSDI_GetDMAAccess(m_hGrabber, 0) != ORVSDI_STATUS_OK) {
            ORVSDI_Done(m_hGrabber);
            m_hGrabber = nullptr;
        }
    }
    ~ReferenceBoard() {
        if (m_hGrabber)
            ORVSDI_Done(m_hGrabber);
        velm::kernel::test::shutdown();
    }

    // The raw frame stamped number (grabbed with camera), or nothing when it does not come. The
    // card stamps the frames it transfers, counting from 0: the grab runs from the first.
    std::optional<std::vector<BYTE>> Frame(uint32_t number, ORVSDI_CameraData camera) {
        if (!m_hGrabber)
            return std::nullopt;
        if (!m_grabbing) {
            m_layout.pixel_format = camera.PixelFormat;
            m_layout.width = camera.CameraStatus.Width;
            m_layout.height = camera.CameraStatus.Height;
            // Frames of an interlaced signal hold field 1's lines, then field 2's.
            m_layout.interlaced = camera.CameraStatus.Mode == CAMERA_MODE_INTERLACED;
            if (ORVSDI_StartGrab(m_hGrabber, 0, 0, &camera, Callback, this) != ORVSDI_STATUS_OK)
                return std::nullopt;
            m_grabbing = true;
        }
        velm::sim::Board& board = *m_machine->board(0);
        for (uint32_t steps = 0; steps <= number + 4; ++steps) {
            std::unique_lock lock(m_mutex);
            if (m_delivered_count > 0 && m_last_stamp == number)
                return m_last;
            if (m_delivered_count > 0 && m_last_stamp != ~0u && m_last_stamp > number)
                return std::nullopt;
            const uint64_t before = m_delivered_count;
            lock.unlock();
            if (!WaitArmed(board) || !board.step(1))
                return std::nullopt;
            velm::kernel::test::wait_idle(0);
            lock.lock();
            if (!m_delivery.wait_for(lock, std::chrono::seconds(10),
                                     [&] { return m_delivered_count > before; }))
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    static void Callback(void* user, const ORVSDI_FrameInfo* info) {
        auto* self = static_cast<ReferenceBoard*>(user);
        if (info->dwStatus != DMA_STATUS_OK)
            return;
        const auto* bytes = static_cast<const BYTE*>(info->lpRawBuffer);
        std::lock_guard lock(self->m_mutex);
        self->m_last.assign(bytes, bytes + info->dwRawSize);
        self->m_last_stamp =
            velm::sim::read_frame_stamp(self->m_last.data(), self->m_last.size(), self->m_layout)
                .value_or(~0u);
        ++self->m_delivered_count;
        self->m_delivery.notify_all();
    }

    // The driver has queued buffers and capture is on (a frame stepped earlier is cut short).
    static bool WaitArmed(velm::sim::Board& board) {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            const uint64_t queues = board.read64(0, REG_PTRQ_STATUS);
            if ((board.read64(0, REG_CONTROL) & 3) == 1 && (queues & 0xFF) != 0 &&
                ((queues >> 8) & 0xFF) != 0)
                return true;
            std::this_thread::yield();
        }
        return false;
    }

    std::shared_ptr<velm::sim::SimMachine> m_machine;
    ORVSDI_HGRABBER m_hGrabber = nullptr;
    bool m_grabbing = false;
    velm::sim::RawLayout m_layout;
    std::mutex m_mutex;
    std::condition_variable m_delivery;
    uint64_t m_delivered_count = 0; // frames the callback took
    uint32_t m_last_stamp = ~0u;    // of the last of them
    std::vector<BYTE> m_last;
};

// Empty when the shot equals the decode of its frame; else what differs.
std::string Compare(const Shot& shot, const std::vector<BYTE>& raw) {
    const unsigned width = shot.camera.CameraStatus.Width;
    const unsigned height = shot.camera.CameraStatus.Height;
    int stride = 0;
    ORVSDI_Decode(&shot.camera, raw.data(), nullptr, &stride, PIXEL_FORMAT_RGB_24BIT, &shot.csc,
                  nullptr);
    if (stride < int(width * 3))
        return "the decode's size query failed";
    std::vector<BYTE> decoded(size_t(stride) * height);
    if (ORVSDI_Decode(&shot.camera, raw.data(), decoded.data(), &stride, PIXEL_FORMAT_RGB_24BIT,
                      &shot.csc, nullptr) != ORVSDI_STATUS_OK)
        return "the decode failed";
    size_t differing = 0;
    std::string first;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const BYTE* want = decoded.data() + size_t(y) * stride + 3 * x;
            const BYTE* got = shot.bgr.data() + (size_t(y) * width + x) * 3;
            if (std::equal(want, want + 3, got))
                continue;
            if (differing++ == 0) {
                char text[128];
                std::snprintf(text, sizeof(text), "(%u, %u) shows %d,%d,%d, decode %d,%d,%d", x, y,
                              got[0], got[1], got[2], want[0], want[1], want[2]);
                first = text;
            }
        }
    return differing ? std::to_string(differing) + " pixels differ, first " + first : "";
}

int Verify() {
    const Driver& driver = Driver::Get();
    if (!driver.Failure().empty()) {
        std::printf("FAIL %s\n", driver.Failure().c_str());
        return 1;
    }
    if (!driver.Finished()) {
        std::printf("FAIL the viewer closed before two frames were seen\n");
        return 1;
    }
    const auto& shots = driver.Shots();
    int failures = 0;
    if (shots[1].number <= shots[0].number) {
        std::printf("FAIL frame %u shown after frame %u\n", shots[1].number, shots[0].number);
        ++failures;
    }
    ReferenceBoard reference;
    for (const Shot& shot : shots) {
        const auto raw = reference.Frame(shot.number, shot.camera);
        if (!raw) {
            std::printf("FAIL frame %u not grabbed from the stepped board\n", shot.number);
            ++failures;
            continue;
        }
        const std::string difference = Compare(shot, *raw);
        std::printf("frame %u: %s\n", shot.number,
                    difference.empty() ? "the view equals the decode" : difference.c_str());
        failures += !difference.empty();
    }
    return failures ? 1 : 0;
}

class CCheckedApp : public CVelmoraApp {
public:
    BOOL InitInstance() override {
        setvbuf(stdout, nullptr, _IOLBF, 0);
        if (g_home.path.empty())
            return FALSE;
        setenv("VELMORA_AUDIO", "null", 1);
        auto machine =
            velm::sim::SimMachine::create(velm::sim::default_machine_config()); // free-running
        if (velm::kernel::test::boot(machine, VELMKD_PATH) != 0)
            return FALSE;
        if (!CVelmoraApp::InitInstance())
            return FALSE;
        Driver::Get().Start();
        return TRUE;
    }
    int ExitInstance() override {
        const int code = CVelmoraApp::ExitInstance();
        const int verdict = Verify();
        std::printf("%s\n", verdict == 0 ? "viewer end to end: pass" : "viewer end to end: FAIL");
        return code ? code : verdict;
    }
};

CCheckedApp theApp;

} // namespace

#include "viewer_fixture.h"

#include "panels/tests/message_pump.h"

#include "velm/ui/gui_thread.h"

#include "velm_regs.h"

#include <cstdlib>
#include <thread>

namespace velm::viewer::testing {

void ViewerTest::SetUp() {
    GuiTest::SetUp();
    setenv("VELMORA_AUDIO", "null", 1);
    dialogs_ = std::make_shared<velm::ui::RecordingDialogService>();
    velm::ui::set_dialog_service(dialogs_);
}

void ViewerTest::TearDown() {
    close();
    app_.reset();
    machine_.shutdown();
    velm::ui::set_dialog_service(nullptr);
    GuiTest::TearDown();
}

void ViewerTest::boot(const std::vector<BoardSpec>& boards) {
    ASSERT_EQ(machine_.boot(boards), 0);
}

void ViewerTest::start() {
    app_ = std::make_unique<CVelmoraApp>();
    ASSERT_TRUE(app_->InitInstance());
    frame_ = static_cast<CMainFrame*>(app_->m_pMainWnd);
    ASSERT_NE(frame_, nullptr);
    ASSERT_TRUE(IsWindow(frame_->m_hWnd));
    // The tests poll and tick the DMA pane themselves: the status poll's timer takes the display
    // lock and may refit the window, the pane's clears the frame-seen flag.
    frame_->KillTimer(IDT_CAMERA_STATUS);
    frame_->KillTimer(IDT_DMA_PANE);
}

void ViewerTest::close() {
    if (frame_ && IsWindow(frame_->m_hWnd))
        frame_->DestroyWindow();
    frame_ = nullptr;
    if (app_)
        app_->m_pMainWnd = nullptr;
    // The main window's end posts the quit that ends the program's message loop. Left in the
    // thread's queue, it would end every later loop of this process at once.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void ViewerTest::step(unsigned frames) {
    ASSERT_TRUE(machine_.step(frames));
}

bool ViewerTest::step_captured() {
    // Without pumping: the window's timers would poll the board in between.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const uint64_t queues = board().read64(0, REG_PTRQ_STATUS);
        if ((board().read64(0, REG_CONTROL) & 3) == 1 && (queues & 0xFF) != 0 &&
            ((queues >> 8) & 0xFF) != 0)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "capture not armed: control " << board().read64(0, REG_CONTROL)
                          << " grabbing " << frame_->m_CameraParamsDlg.IsGrabbing() << " seen "
                          << frame_->m_bFrameSeen;
            return false;
        }
        std::this_thread::yield();
    }
    step();
    return true;
}

bool ViewerTest::show_next_frame() {
    // A decode still in flight would hold the display lock when the frame arrives.
    if (!pump_until([&] { return frame_->m_PendingDecodes.Count() == 0; }))
        return false;
    frame_->m_bFrameSeen = false;
    return step_captured() && wait_displayed();
}

bool ViewerTest::pump_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    return velmora::testing::PumpUntil(pred, timeout);
}

void ViewerTest::command(UINT id) {
    frame_->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void ViewerTest::poll() {
    frame_->PollCameraStatus();
}

bool ViewerTest::wait_displayed(std::chrono::milliseconds timeout) {
    return pump_until([&] { return frame_->m_bFrameSeen; }, timeout);
}

CString ViewerTest::pane(UINT id) const {
    const int index = frame_->m_wndStatusBar.CommandToIndex(id);
    return index < 0 ? CString() : frame_->m_wndStatusBar.GetPaneText(index);
}

std::vector<std::u16string> ViewerTest::message_texts() {
    std::lock_guard lock(dialogs_->mutex);
    std::vector<std::u16string> texts;
    for (const auto& box : dialogs_->message_boxes)
        texts.push_back(box.text);
    return texts;
}

} // namespace velm::viewer::testing

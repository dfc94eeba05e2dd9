// The viewer on a simulated machine: a fresh VELMORA_HOME, stepped boards booted with the real
// driver, message boxes answered by a recording service, and the application object running
// its start-up as the program does.
#pragma once

#include "gui_fixture.h"

#include "app/velmora_app.h"
#include "frame/main_frame.h"
#include "resource.h"

#include "velm/testsupport/machine_test.h"
#include "velm/ui/dialog_service.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velm::viewer::testing {

class ViewerTest : public velm::ui::testing::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    using BoardSpec = velm::testsupport::BoardSpec;
    // Boots stepped boards (none for an empty machine).
    void boot(const std::vector<BoardSpec>& boards);
    // Runs InitInstance as the program does; the main window is then frame().
    void start();
    // Destroys the main window as closing the program does.
    void close();
    CMainFrame& frame() const { return *frame_; }
    velm::sim::Board& board(size_t index = 0) const { return machine_.board(index); }

    // Advances board 0 by frames, each handled by the driver before the next.
    void step(unsigned frames = 1);
    // Steps one frame once the driver captures on port 0 (a frame stepped while capture starts
    // may be cut short); false when capture does not start.
    bool step_captured();
    // Dispatches messages until pred holds; false after the timeout.
    bool pump_until(const std::function<bool()>& pred,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Runs a command of the main window as a menu item does.
    void command(UINT id);
    // The camera status poll, so that the holder knows the signal.
    void poll();
    // Pumps until a frame is displayed (the frame-seen flag set); false when none comes.
    bool wait_displayed(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Steps one captured frame and pumps until it is displayed.
    bool show_next_frame();
    CString pane(UINT id) const;
    std::vector<std::u16string> message_texts();

    velm::testsupport::TempHome home_{"viewer"};
    velm::testsupport::TestMachine machine_;
    std::shared_ptr<velm::ui::RecordingDialogService> dialogs_;
    std::unique_ptr<CVelmoraApp> app_;
    CMainFrame* frame_ = nullptr;
};

} // namespace velm::viewer::testing

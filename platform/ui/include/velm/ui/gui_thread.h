// The GUI thread: Qt's event loop pumps the thread's win32 message queue, so posted and sent
// messages, timers and modal loops behave as they do under a Windows message loop.
#pragma once

#include "windows.h"

#include <functional>
#include <memory>

namespace velm::ui {

class GuiThread {
public:
    // On the thread that owns the QApplication, after it is made. One at a time per process.
    GuiThread();
    ~GuiThread();
    GuiThread(const GuiThread&) = delete;
    GuiThread& operator=(const GuiThread&) = delete;

    // The instance, or null.
    static GuiThread* current();
    // True on the thread the instance serves.
    static bool is_gui_thread();

    // Runs the loop until WM_QUIT and returns its exit code.
    int run();

    // Gets each message first (PreTranslateMessage); true when it handled the message.
    std::function<bool(MSG& msg)> pre_translate;
    // Called with 0, 1, 2, ... before the loop blocks, while it returns true and no message
    // arrived; called again after the next message.
    std::function<bool(LONG count)> on_idle;

    struct State;
    State* state() const { return state_.get(); } // the layer's own loops

private:
    std::unique_ptr<State> state_;
};

// Runs a nested loop that keeps dispatching messages until `done()` returns true. False when
// WM_QUIT ended it; the quit is posted again for the outer loop.
VELM_API bool run_modal_loop(const std::function<bool()>& done);

// One message through pre-translation, TranslateMessage and DispatchMessageW, as a message loop
// does with what it got. Input from Qt goes this way.
VELM_API void process_message(MSG& msg);

} // namespace velm::ui

/*
 * Joins the win32 message queue to Qt's event loop. A queue observer or a timer triggers pump,
 * which drains the queue through process_message and rearms the timer for the next win32 timeout;
 * before Qt blocks, idle calls the owner's on_idle. run and run_modal_loop both rest on pump, and
 * quit_seen carries a WM_QUIT from it to the loop that must end.
 */
#include "velm/ui/gui_thread.h"

#include "velm/win32/messages.h"
#include "window_hooks_install.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace velm::ui {
namespace {

GuiThread* instance = nullptr;

// Where other threads' wake-ups go; cleared before the pump object dies.
struct WakeTarget {
    // Held while the receiver is tested and posted to, so the destructor cannot clear it in
    // between.
    std::mutex mutex;
    QObject* receiver = nullptr;
    // True while a pump is queued, so a burst of messages queues one call.
    std::atomic<bool> pending{false};
};

} // namespace

struct GuiThread::State {
    GuiThread* owner = nullptr;
    QObject receiver;
    QTimer timer;
    std::shared_ptr<WakeTarget> wake = std::make_shared<WakeTarget>();
    QMetaObject::Connection about_to_block;
    int modal_depth = 0;
    bool quit_seen = false;
    int quit_code = 0;
    bool idle_due = true;

    void pump();
    void idle();
};

void GuiThread::State::pump() {
    // Cleared before draining, so a message that arrives during the loop queues another pump.
    wake->pending = false;
    MSG msg;
    while (!quit_seen && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit_seen = true;
            quit_code = int(msg.wParam);
            // Inside a modal loop the quit stays in quit_seen, and run_modal_loop posts it again
            // on its way out.
            if (modal_depth == 0)
                QCoreApplication::exit(quit_code);
            break;
        }
        process_message(msg);
    }
    DWORD due = win32::next_timer_timeout();
    if (due == INFINITE)
        timer.stop();
    else
        timer.start(int(std::min<DWORD>(due, 0x7fffffff)));
}

void GuiThread::State::idle() {
    if (!owner->on_idle || !idle_due || quit_seen)
        return;
    idle_due = false;
    MSG msg;
    // on_idle gets 0, 1, 2 and so on until it returns false or a message is waiting.
    for (LONG count = 0; owner->on_idle(count); ++count)
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
            break;
}

GuiThread::GuiThread() : state_(std::make_unique<State>()) {
    instance = this;
    state_->owner = this;
    state_->timer.setSingleShot(true);
    QObject::connect(&state_->timer, &QTimer::timeout, &state_->receiver,
                     [s = state_.get()] { s->pump(); });
    state_->wake->receiver = &state_->receiver;
    // The observer keeps its own share of the wake target, which can therefore outlive State.
    win32::set_queue_observer([wake = state_->wake, s = state_.get()] {
        std::lock_guard lock(wake->mutex);
        if (wake->receiver && !wake->pending.exchange(true))
            QMetaObject::invokeMethod(
                wake->receiver, [s] { s->pump(); }, Qt::QueuedConnection);
    });
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        state_->about_to_block =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &state_->receiver,
                             [s = state_.get()] { s->idle(); });
    install_window_hooks();
    state_->pump(); // what was queued before
}

GuiThread::~GuiThread() {
    uninstall_window_hooks();
    win32::set_queue_observer({});
    {
        std::lock_guard lock(state_->wake->mutex);
        state_->wake->receiver = nullptr;
    }
    QObject::disconnect(state_->about_to_block);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    instance = nullptr;
}

GuiThread* GuiThread::current() {
    return instance;
}

bool GuiThread::is_gui_thread() {
    return instance && QThread::currentThread() == QCoreApplication::instance()->thread();
}

int GuiThread::run() {
    state_->quit_seen = false;
    state_->pump();
    // Qt ignores exit() before exec() has started, so a quit found by the first pump must skip
    // exec.
    int code = state_->quit_seen ? state_->quit_code : QCoreApplication::exec();
    state_->quit_seen = false;
    return code;
}

bool run_modal_loop(const std::function<bool()>& done) {
    auto* gui = GuiThread::current();
    if (!gui || !GuiThread::is_gui_thread())
        return false;
    auto& state = *gui->state();
    ++state.modal_depth;
    QEventLoop loop;
    while (!done() && !state.quit_seen) {
        state.pump();
        // Tested again because pump may have met the condition, and waiting then could block with
        // nothing left to come.
        if (!done() && !state.quit_seen)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    --state.modal_depth;
    if (!state.quit_seen)
        return true;
    state.quit_seen = false;
    // Lets the enclosing loop see the quit too.
    PostQuitMessage(state.quit_code);
    return false;
}

void process_message(MSG& msg) {
    auto* gui = GuiThread::current();
    if (gui) {
        // Painting and mouse moves alone do not earn a new round of idle work.
        if (msg.message != WM_PAINT && msg.message != WM_MOUSEMOVE)
            gui->state()->idle_due = true;
        if (gui->pre_translate && gui->pre_translate(msg))
            return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

} // namespace velm::ui

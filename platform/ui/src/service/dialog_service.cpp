// The process's dialog service, the recording fake, and the way calls reach the GUI thread.
#include "service_call.h"

#include "../gui_call.h"
#include "velm/ui/gui_thread.h"

namespace velm::ui {

std::shared_ptr<DialogService> make_qt_dialog_service();

namespace {

// The current service and the mutex that guards replacing and first creating it.
struct ServiceSlot {
    std::mutex mutex;
    std::shared_ptr<DialogService> service;
};

ServiceSlot& slot() {
    // Allocated once and never deleted, so it can still be used while static objects are being
    // destroyed at exit.
    static auto* s = new ServiceSlot;
    return *s;
}

// The first button of a box of `type`.
int first_button(UINT type) {
    // The mask drops icon and default-button bits: MB_YESNO | MB_ICONWARNING gives IDYES. MB_OK
    // and MB_OKCANCEL take the default case.
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

// Takes prepared answers in order and falls back to `otherwise` once they run out. The callers
// hold the recorder's mutex.
template <class T> T next_answer(std::deque<T>& answers, T otherwise) {
    if (answers.empty())
        return otherwise;
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

} // namespace

// Setting null makes the next `dialog_service` call create the Qt service.
void set_dialog_service(std::shared_ptr<DialogService> service) {
    std::lock_guard lock(slot().mutex);
    slot().service = std::move(service);
}

std::shared_ptr<DialogService> dialog_service() {
    std::lock_guard lock(slot().mutex);
    // Created under the lock, so concurrent first calls share one service.
    if (!slot().service)
        slot().service = make_qt_dialog_service();
    return slot().service;
}

void run_service_call(HWND owner, const std::function<void(DialogService&)>& call) {
    // This reference keeps the service alive through the call even if another replaces it
    // meanwhile.
    auto service = dialog_service();
    auto run = [&]() -> LRESULT {
        HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
        // The owner's top-level window is disabled to make the dialog modal. One that was already
        // disabled, say by an outer dialog, is left so afterwards.
        bool disable = root && IsWindowEnabled(root);
        if (disable)
            EnableWindow(root, FALSE);
        call(*service);
        if (disable)
            EnableWindow(root, TRUE);
        return 0;
    };
    // Without a GUI thread the call runs on the calling thread.
    if (GuiThread::current())
        call_on_gui_thread(run);
    else
        run();
}

// Each request is recorded together with whether it came on the GUI thread. With no prepared
// answer, the box returns its first button.
int RecordingDialogService::message_box(const MessageBoxRequest& request) {
    std::lock_guard lock(mutex);
    message_boxes.push_back(request);
    on_gui_thread.push_back(GuiThread::is_gui_thread());
    return next_answer(message_box_answers, first_button(request.type));
}

std::optional<FileChoice> RecordingDialogService::file(const FileRequest& request) {
    std::lock_guard lock(mutex);
    files.push_back(request);
    on_gui_thread.push_back(GuiThread::is_gui_thread());
    // An empty result, the same as a cancelled dialog, when no answer is prepared.
    return next_answer(file_answers, std::optional<FileChoice>());
}

std::optional<std::u16string> RecordingDialogService::folder(const FolderRequest& request) {
    std::lock_guard lock(mutex);
    folders.push_back(request);
    on_gui_thread.push_back(GuiThread::is_gui_thread());
    return next_answer(folder_answers, std::optional<std::u16string>());
}

} // namespace velm::ui

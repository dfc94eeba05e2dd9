// The service behind message boxes, file dialogs and the folder browser: Qt dialogs by default,
// a recording fake in tests. Calls reach it on the GUI thread (another thread's call waits
// there), or on the caller's thread when the process has no GUI thread.
#pragma once

#include "windows.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velm::ui {

struct MessageBoxRequest {
    HWND owner = nullptr;
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
};

struct FileFilter {
    std::u16string name;
    std::u16string patterns; // "*.a;*.b"
};

struct FileRequest {
    bool save = false;
    HWND owner = nullptr;
    std::u16string title;
    std::u16string folder;    // where the dialog starts
    std::u16string file_name; // the name it proposes
    std::vector<FileFilter> filters;
    size_t filter = 0; // index into filters
    DWORD flags = 0;   // OFN_ flags
};

struct FileChoice {
    std::u16string path;
    size_t filter = 0;
};

struct FolderRequest {
    HWND owner = nullptr;
    std::u16string title;
    std::u16string folder; // the initial selection, if any
};

class DialogService {
public:
    virtual ~DialogService() = default;
    // IDOK, IDCANCEL, IDYES, ...
    virtual int message_box(const MessageBoxRequest& request) = 0;
    // Nothing when cancelled.
    virtual std::optional<FileChoice> file(const FileRequest& request) = 0;
    virtual std::optional<std::u16string> folder(const FolderRequest& request) = 0;
};

// Replaces the service; null restores the Qt dialogs.
VELM_API void set_dialog_service(std::shared_ptr<DialogService> service);
VELM_API std::shared_ptr<DialogService> dialog_service();

// Records every request with whether the GUI thread made it, and answers from its queues:
// message boxes with their first button when the queue is empty, the others with a cancel.
class VELM_API RecordingDialogService : public DialogService {
public:
    int message_box(const MessageBoxRequest& request) override;
    std::optional<FileChoice> file(const FileRequest& request) override;
    std::optional<std::u16string> folder(const FolderRequest& request) override;

    std::mutex mutex; // guards everything below
    std::vector<MessageBoxRequest> message_boxes;
    std::vector<FileRequest> files;
    std::vector<FolderRequest> folders;
    std::vector<bool> on_gui_thread; // one per request, in order
    std::deque<int> message_box_answers;
    std::deque<std::optional<FileChoice>> file_answers;
    std::deque<std::optional<std::u16string>> folder_answers;
};

} // namespace velm::ui

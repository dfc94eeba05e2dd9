// The dialog service with Qt's dialogs, owned by the owner window's widget.
#include "velm/ui/dialog_service.h"

#include "velm/ui/surface.h"
#include "velm/win32/paths.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace velm::ui {
namespace {

QString qs(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

// An owner may be a child window; the dialog is parented to the top-level window above it, or to
// nothing without an owner.
QWidget* parent_widget(HWND owner) {
    return owner ? widget_of(GetAncestor(owner, GA_ROOT)) : nullptr;
}

struct ButtonSet {
    UINT type;
    std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
};

// The order within a row matters: the default button is chosen by position, and closing the box
// answers the last id. The first row also serves types that are not listed.
const ButtonSet kButtonSets[] = {
    {MB_OK, {{QMessageBox::Ok, IDOK}}},
    {MB_OKCANCEL, {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}},
    {MB_ABORTRETRYIGNORE,
     {{QMessageBox::Abort, IDABORT},
      {QMessageBox::Retry, IDRETRY},
      {QMessageBox::Ignore, IDIGNORE}}},
    {MB_YESNOCANCEL,
     {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}},
    {MB_YESNO, {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}},
    {MB_RETRYCANCEL, {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}},
};

QMessageBox::Icon icon_of(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Win32 separates patterns with semicolons, Qt with spaces in parentheses: name "Logs" with
// "*.log;*.txt" becomes "Logs (*.log *.txt)".
QString name_filter(const FileFilter& f) {
    QString patterns = qs(f.patterns);
    patterns.replace(u';', u' ');
    return qs(f.name) + " (" + patterns + ")";
}

// Each method first checks for a QApplication, as Qt widgets cannot be made without one, and
// answers 0 or nothing if there is none. exec runs a nested event loop, so a call returns only
// once the dialog has ended.
class QtDialogService final : public DialogService {
public:
    int message_box(const MessageBoxRequest& request) override {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return 0;
        // A type without a row, such as MB_CANCELTRYCONTINUE, keeps this one and shows just OK.
        const ButtonSet* set = &kButtonSets[0];
        for (const auto& s : kButtonSets)
            if (s.type == (request.type & MB_TYPEMASK))
                set = &s;
        QMessageBox box(icon_of(request.type), qs(request.caption), qs(request.text),
                        QMessageBox::NoButton, parent_widget(request.owner));
        for (auto [button, id] : set->buttons)
            box.addButton(button);
        // The default button sits in bits 8 to 11: MB_DEFBUTTON2 is 0x100, which gives index 1,
        // the second button. An index past the end, such as 2 for MB_YESNO, leaves the choice to
        // Qt.
        size_t default_index = (request.type & MB_DEFMASK) >> 8;
        if (default_index < set->buttons.size())
            box.setDefaultButton(set->buttons[default_index].first);
        auto pressed = QMessageBox::StandardButton(box.exec());
        // Translates Qt's button back to the Win32 id of the same row.
        for (auto [button, id] : set->buttons)
            if (button == pressed)
                return id;
        return set->buttons.back().second; // closed: the last button (Cancel or No)
    }

    std::optional<FileChoice> file(const FileRequest& request) override {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return std::nullopt;
        QFileDialog dialog(parent_widget(request.owner), qs(request.title));
        // No overwrite question is asked here, so a name chosen for saving may belong to an
        // existing file.
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // AnyFile lets the user type a name that does not exist yet, which saving needs;
        // ExistingFile allows one existing file.
        dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        QStringList filters;
        for (const auto& f : request.filters)
            filters << name_filter(f);
        dialog.setNameFilters(filters);
        // The filter index counts from 0; one past the end is ignored and Qt's own selection
        // stays.
        if (request.filter < size_t(filters.size()))
            dialog.selectNameFilter(filters[qsizetype(request.filter)]);
        if (!request.folder.empty())
            dialog.setDirectory(QString::fromStdString(win32::map_path(request.folder).string()));
        if (!request.file_name.empty())
            dialog.selectFile(qs(request.file_name));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        FileChoice choice{dialog.selectedFiles().front().toStdU16String(), 0};
        // Qt reports the filter as text, so the index is found by comparing strings. Two filters
        // with equal text both answer the first one's index, and text that is not in the list
        // answers 0.
        qsizetype index = filters.indexOf(dialog.selectedNameFilter());
        choice.filter = index < 0 ? 0 : size_t(index);
        return choice;
    }

    std::optional<std::u16string> folder(const FolderRequest& request) override {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return std::nullopt;
        QFileDialog dialog(parent_widget(request.owner), qs(request.title));
        // ShowDirsOnly takes effect only together with the Directory mode set on the next line.
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
        dialog.setFileMode(QFileDialog::Directory);
        if (!request.folder.empty())
            dialog.setDirectory(QString::fromStdString(win32::map_path(request.folder).string()));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front().toStdU16String();
    }
};

} // namespace

std::shared_ptr<DialogService> make_qt_dialog_service() {
    return std::make_shared<QtDialogService>();
}

} // namespace velm::ui

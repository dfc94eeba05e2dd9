// LISTBOX: single-selection lists. A user's selection sends LBN_SELCHANGE (LBS_NOTIFY only);
// LB_SETCURSEL sends nothing.
#include "control_host.h"
#include "controls.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace velm::ui {
namespace {

// The item slot that holds the value of LB_SETITEMDATA, apart from the item's text.
constexpr int kDataRole = Qt::UserRole;

QWidget* make_list(HWND, const CREATESTRUCTW&) {
    auto* list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// The index is unsigned, so -1 arrives as a huge number and the one comparison rejects it too.
bool valid(const QListWidget* list, WPARAM index) {
    return index < WPARAM(list->count());
}

// LBS_SORT lists keep their items in case-insensitive order.
int insert_at(HWND hwnd, const QListWidget* list, const QString& text) {
    if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & LBS_SORT))
        return list->count();
    int at = 0;
    // Stops at the first item greater than the text, so equal items keep the order they were added
    // in: "b" goes to index 2 in "a", "B", "c". The scan relies on the items being in order
    // already.
    while (at < list->count() &&
           QString::compare(list->item(at)->text(), text, Qt::CaseInsensitive) <= 0)
        ++at;
    return at;
}

LRESULT insert(QListWidget* list, int at, const QString& text) {
    // An index equal to the count is allowed and appends.
    if (at < 0 || at > list->count())
        return LB_ERR;
    list->insertItem(at, text);
    return at;
}

// LB_FINDSTRING(EXACT): the first match after `start`, wrapping round; case-insensitive.
LRESULT find(const QListWidget* list, WPARAM start, const QString& text, bool exact) {
    int count = list->count();
    // The item at start is looked at last: with 4 items and start 2 the order is 3, 0, 1, 2. A
    // start of -1 or of the last index begins at 0.
    int first = int(start) < 0 || int(start) >= count ? 0 : int(start) + 1;
    for (int i = 0; i < count; ++i) {
        int at = (first + i) % count;
        QString item = list->item(at)->text();
        if (exact ? item.compare(text, Qt::CaseInsensitive) == 0
                  : item.startsWith(text, Qt::CaseInsensitive))
            return at;
    }
    return LB_ERR;
}

LRESULT select(QListWidget* list, WPARAM index) {
    // An index of -1 is the way to clear the selection, and it returns LB_ERR although the
    // clearing worked. The current row is reset as well, because clearSelection leaves it in
    // place.
    if (!valid(list, index)) {
        list->clearSelection();
        list->setCurrentRow(-1);
        return LB_ERR;
    }
    list->setCurrentRow(int(index));
    return LRESULT(index);
}

// Handles the messages that change the list, and passes on the ones it does not know. Signals stay
// blocked throughout, so a change made by the program does not reach the handlers that notify the
// parent.
LRESULT setter(HWND hwnd, QListWidget* list, UINT msg, WPARAM wparam, LPARAM lparam) {
    QSignalBlocker quiet(list);
    // Only these two messages carry a string in lparam; for LB_SETITEMDATA it is a plain value
    // that must not be read as a pointer.
    QString text =
        qstring(msg == LB_ADDSTRING || msg == LB_INSERTSTRING ? reinterpret_cast<LPCWSTR>(lparam)
                                                              : nullptr);
    switch (msg) {
    case LB_ADDSTRING:
        return insert(list, insert_at(hwnd, list, text), text);
    case LB_INSERTSTRING:
        // An index of -1 appends. The position is taken as given, even in a list with LBS_SORT.
        return insert(list, int(wparam) < 0 ? list->count() : int(wparam), text);
    case LB_DELETESTRING:
        if (!valid(list, wparam))
            return LB_ERR;
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete list->takeItem(int(wparam));
        return list->count();
    case LB_RESETCONTENT:
        list->clear();
        return 0;
    case LB_SETCURSEL:
        return select(list, wparam);
    case LB_SETITEMDATA:
        if (!valid(list, wparam))
            return LB_ERR;
        // Kept as a 64-bit number so that a pointer fits. LB_GETITEMDATA answers 0 for an item
        // that was never given a value.
        list->item(int(wparam))->setData(kDataRole, QVariant::fromValue<qlonglong>(lparam));
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    }
}

void connect_user_signals(HWND hwnd, QListWidget* list) {
    // The style is read at each notification, so a change to LBS_NOTIFY after creation takes
    // effect.
    auto notify = [hwnd](WORD code) {
        if (GetWindowLongPtrW(hwnd, GWL_STYLE) & LBS_NOTIFY)
            ControlHost::of(hwnd)->notify_command(code);
    };
    QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                     [notify] { notify(LBN_SELCHANGE); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [notify] { notify(LBN_DBLCLK); });
}

LRESULT CALLBACK list_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (control_lifecycle(hwnd, msg, wparam, lparam, make_list, &result))
        return result;
    auto* list = control_widget<QListWidget>(hwnd);
    if (!list)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_CREATE:
        connect_user_signals(hwnd, list);
        return 0;
    case LB_GETCOUNT:
        return list->count();
    case LB_GETCURSEL:
        // A list can have a current row with nothing selected, so the selection is checked before
        // the row is used.
        return list->selectedItems().isEmpty() ? LB_ERR : list->currentRow();
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
        if (!valid(list, wparam))
            return LB_ERR;
        // LB_GETTEXTLEN passes no buffer and gets only the length, without the terminator.
        return copy_text(list->item(int(wparam))->text(),
                         msg == LB_GETTEXT ? reinterpret_cast<LPWSTR>(lparam) : nullptr);
    case LB_GETITEMDATA:
        return valid(list, wparam) ? LRESULT(list->item(int(wparam))->data(kDataRole).toLongLong())
                                   : LB_ERR;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return find(list, wparam, qstring(reinterpret_cast<LPCWSTR>(lparam)),
                    msg == LB_FINDSTRINGEXACT);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return setter(hwnd, list, msg, wparam, lparam);
    }
}

} // namespace

const ControlClass kListBoxClass{u"ListBox", list_proc};

} // namespace velm::ui

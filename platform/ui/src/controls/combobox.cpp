// COMBOBOX: drop-down lists, whose text is the selected item's. Only a user's choice sends
// CBN_SELCHANGE.
#include "control_host.h"
#include "controls.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace velm::ui {
namespace {

QComboBox* combo_of(HWND hwnd) {
    auto* host = ControlHost::of(hwnd);
    return host ? qobject_cast<QComboBox*>(host->widget()) : nullptr;
}

QWidget* make_combo(HWND, const CREATESTRUCTW&) {
    return new QComboBox;
}

// The index is unsigned, so -1 arrives as a huge value and one comparison rejects both ends: with
// 3 items, only 0 to 2 pass.
bool valid(const QComboBox* combo, WPARAM index) {
    return index < WPARAM(combo->count());
}

LRESULT copy_item(const QComboBox* combo, WPARAM index, LPWSTR buffer) {
    if (!valid(combo, index))
        return CB_ERR;
    return copy_text(combo->itemText(int(index)), buffer);
}

// A list without a selection keeps none (Qt selects the first item added).
LRESULT insert(QComboBox* combo, int at, const QString& text) {
    // An index equal to the count is allowed and appends.
    if (at > combo->count())
        return CB_ERR;
    // Read before the insertion, because Qt's own selection of the first item would hide that
    // there was none.
    bool none = combo->currentIndex() < 0;
    combo->insertItem(at, text);
    if (none)
        combo->setCurrentIndex(-1);
    return at;
}

LRESULT setter(HWND hwnd, QComboBox* combo, UINT msg, WPARAM wparam, LPARAM lparam) {
    // Covers each change made by message, so the currentIndexChanged connection made in WM_CREATE
    // stays silent and no CBN_SELCHANGE goes out.
    QSignalBlocker quiet(combo);
    // Evaluated only by the cases whose lParam is a string; CB_SETITEMDATA passes a plain value
    // that must not be read as a pointer.
    auto text = [lparam] { return qstring(reinterpret_cast<LPCWSTR>(lparam)); };
    switch (msg) {
    case CB_ADDSTRING:
        return insert(combo, combo->count(), text());
    case CB_INSERTSTRING:
        // A negative index appends: -1 with 3 items inserts at 3 and returns 3.
        return insert(combo, int(wparam) < 0 ? combo->count() : int(wparam), text());
    case CB_DELETESTRING:
        if (!valid(combo, wparam))
            return CB_ERR;
        combo->removeItem(int(wparam));
        return combo->count();
    case CB_RESETCONTENT:
        combo->clear();
        return 0;
    case CB_SETCURSEL:
        // An index of -1 is the usual way to clear the selection, and it too answers CB_ERR
        // although the clearing worked.
        if (!valid(combo, wparam)) {
            combo->setCurrentIndex(-1);
            return CB_ERR;
        }
        combo->setCurrentIndex(int(wparam));
        return LRESULT(wparam);
    case CB_SETITEMDATA:
        if (!valid(combo, wparam))
            return CB_ERR;
        // Stored as a 64-bit integer so that a pointer-sized value survives; CB_GETITEMDATA reads
        // an item without data as 0.
        combo->setItemData(int(wparam), QVariant::fromValue<qlonglong>(lparam));
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    }
}

// The window is the closed selection field: the height it was made with is its drop-down list's,
// and so are its scroll bar styles.
void fit_to_field(HWND hwnd, const QComboBox* combo) {
    RECT rect;
    GetWindowRect(hwnd, &rect);
    // Changes only the height: SWP_NOMOVE makes the zero position ignored, and the width is passed
    // back as it was.
    SetWindowPos(hwnd, nullptr, 0, 0, rect.right - rect.left, combo->sizeHint().height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK combo_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (control_lifecycle(hwnd, msg, wparam, lparam, make_combo, &result)) {
        // Fitted again after the lifecycle code has run, as the field's preferred height depends
        // on the font.
        if (msg == WM_SETFONT)
            fit_to_field(hwnd, combo_of(hwnd));
        return result;
    }
    auto* combo = combo_of(hwnd);
    if (!combo)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_CREATE:
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                         [hwnd] { ControlHost::of(hwnd)->notify_command(CBN_SELCHANGE); });
        ShowScrollBar(hwnd, SB_BOTH, FALSE);
        fit_to_field(hwnd, combo);
        return 0;
    case CB_GETCOUNT:
        return combo->count();
    case CB_GETCURSEL:
        // Qt's -1 for no selection has the same value as CB_ERR, so it needs no translation.
        return combo->currentIndex();
    case CB_GETLBTEXT:
        return copy_item(combo, wparam, reinterpret_cast<LPWSTR>(lparam));
    case CB_GETLBTEXTLEN:
        // Goes through copy_item so that a bad index answers CB_ERR here as well.
        return copy_item(combo, wparam, nullptr);
    case WM_GETTEXT:
        return copy_window_text(combo->currentText(), wparam, reinterpret_cast<LPWSTR>(lparam));
    case WM_GETTEXTLENGTH:
        return combo->currentText().size();
    case CB_GETITEMDATA:
        return valid(combo, wparam) ? LRESULT(combo->itemData(int(wparam)).toLongLong()) : CB_ERR;
    case WM_GETDLGCODE:
        // Keeps arrow keys and characters with the list instead of letting the dialog use them for
        // navigation.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return setter(hwnd, combo, msg, wparam, lparam);
    }
}

} // namespace

const ControlClass kComboBoxClass{u"ComboBox", combo_proc};

} // namespace velm::ui

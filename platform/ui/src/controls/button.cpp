// BUTTON: push buttons, check boxes, radio buttons and group boxes. Each paint asks the parent for
// the colours: a push button (WM_CTLCOLORBTN) takes only the brush, below its face; check boxes,
// radio buttons and group boxes (WM_CTLCOLORSTATIC) are filled with the brush and draw their text
// in the text colour, on the background colour in OPAQUE mode.
#include "control_colours.h"
#include "control_host.h"
#include "controls.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>

namespace velm::ui {
namespace {

DWORD type_of(DWORD style) {
    // Drops the other style bits, such as BS_PUSHLIKE, so that the result can be compared with the
    // BS_* types directly.
    return style & BS_TYPEMASK;
}

bool is_auto(DWORD type) {
    return type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

bool is_radio(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Also null for a group box, since QGroupBox is not a QAbstractButton; callers have to check.
QAbstractButton* button_of(HWND hwnd) {
    auto* host = ControlHost::of(hwnd);
    return host ? qobject_cast<QAbstractButton*>(host->widget()) : nullptr;
}

void set_check(QAbstractButton* button, WPARAM state) {
    // Blocked so that a state set by code emits no Qt signals.
    QSignalBlocker quiet(button);
    // Only a QCheckBox can show the indeterminate state; on any other button BST_INDETERMINATE
    // leaves it unchecked.
    if (auto* box = qobject_cast<QCheckBox*>(button))
        box->setCheckState(state == BST_INDETERMINATE ? Qt::PartiallyChecked
                           : state == BST_CHECKED     ? Qt::Checked
                                                      : Qt::Unchecked);
    else
        button->setChecked(state == BST_CHECKED);
}

LRESULT get_check(QAbstractButton* button) {
    // Tested first because Qt's isChecked() is also true for a partially checked box.
    if (auto* box = qobject_cast<QCheckBox*>(button);
        box && box->checkState() == Qt::PartiallyChecked)
        return BST_INDETERMINATE;
    return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// The auto radio buttons of `hwnd`'s group: siblings from the WS_GROUP one before it to the next.
void uncheck_group(HWND hwnd) {
    // Walks back to the nearest WS_GROUP sibling, or to the first sibling if there is none. For A
    // (group), B, C, D (group) and `hwnd` C, the second loop starts at A, clears A and B, skips C
    // and stops at D.
    HWND first = hwnd;
    while (!(GetWindowLongPtrW(first, GWL_STYLE) & WS_GROUP))
        if (HWND prev = GetWindow(first, GW_HWNDPREV))
            first = prev;
        else
            break;
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
        // The first window is exempt because it normally carries WS_GROUP itself and would end the
        // loop at once.
        if (w != first && (GetWindowLongPtrW(w, GWL_STYLE) & WS_GROUP))
            break;
        if (w != hwnd && type_of(DWORD(GetWindowLongPtrW(w, GWL_STYLE))) == BS_AUTORADIOBUTTON)
            if (auto* other = button_of(w))
                set_check(other, BST_UNCHECKED);
    }
}

// Where a check box's or radio button's label is drawn.
QRect label_cells(QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    bool radio = qobject_cast<QRadioButton*>(&button);
    QRect contents = button.style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, &button);
    // Removes mnemonic marks as they are shown: "&Save" becomes "Save", and "A && B" becomes "A &
    // B", as only the second of the two ampersands matches.
    QString shown = button.text().remove(QRegularExpression("&(?!&)"));
    QFontMetrics metrics = button.fontMetrics();
    int height = metrics.height();
    // One text line, centred vertically: contents 20 high with a 14 high font start 3 pixels down.
    // The width is that of the text, cut to the room there is.
    return QRect(contents.x(), contents.y() + (contents.height() - height) / 2,
                 std::min(contents.width(), metrics.horizontalAdvance(shown)), height);
}

// Paints the answered colours below what the Qt button paints.
class ButtonColours : public QObject {
public:
    // Made a child of the button, so Qt deletes the filter together with it.
    ButtonColours(HWND hwnd, QWidget* button) : QObject(button), hwnd_(hwnd) {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        auto& widget = *static_cast<QWidget*>(watched);
        auto* button = qobject_cast<QAbstractButton*>(&widget);
        bool push = qobject_cast<QPushButton*>(&widget);
        // Ends when this function returns, before the widget's own paint event opens a painter; Qt
        // allows only one active painter on a widget.
        QPainter painter(&widget);
        ControlColours colours =
            ask_control_colours(hwnd_, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, painter);
        // Push buttons, group boxes and empty labels pass an empty rectangle, so no background is
        // filled behind their text.
        colours.fill(painter, widget.rect(),
                     button && !push && !button->text().isEmpty() ? label_cells(*button) : QRect());
        if (!push) {
            set_palette_colour(widget, QPalette::WindowText, colours.text);
            set_palette_colour(widget, QPalette::Text, colours.text); // a group box's title
        }
        // Letting the event through makes Qt draw the button on top of the fill, with the palette
        // set just above.
        return false;
    }

private:
    HWND hwnd_;
};

QWidget* make_button(HWND hwnd, const CREATESTRUCTW& cs) {
    DWORD type = type_of(DWORD(cs.style));
    QString text = qstring(cs.lpszName);
    if (type == BS_GROUPBOX) {
        auto* box = new QGroupBox(text);
        new ButtonColours(hwnd, box);
        return box;
    }
    QAbstractButton* button = nullptr;
    // Tested before the radio case, so a push-like check box or radio button becomes a checkable
    // QPushButton. Its behaviour on a click still follows the window style, not the Qt class.
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (cs.style & BS_PUSHLIKE)) {
        button = new QPushButton(text);
        button->setCheckable(type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON);
    } else if (is_radio(type)) {
        button = new QRadioButton(text);
    } else {
        auto* box = new QCheckBox(text);
        box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        button = box;
    }
    if (auto* radio = qobject_cast<QRadioButton*>(button))
        radio->setAutoExclusive(false); // groups follow WS_GROUP, not Qt parents
    new ButtonColours(hwnd, button);
    return button;
}

// A user's click: auto buttons have toggled already (Qt did); others are put back, as only
// their owner changes them. Then BN_CLICKED.
void clicked(HWND hwnd, bool was_checked) {
    auto* button = button_of(hwnd);
    DWORD type = type_of(DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)));
    if (!button)
        return;
    if (button->isCheckable() && !is_auto(type))
        set_check(button, was_checked ? BST_CHECKED : BST_UNCHECKED);
    // Without Qt's exclusivity, a click on a radio button that is already checked has toggled it
    // off, so it is checked again before the others are cleared.
    if (type == BS_AUTORADIOBUTTON) {
        set_check(button, BST_CHECKED);
        uncheck_group(hwnd);
    }
    // Sent last, so that a parent reading the check states in its handler finds them settled.
    ControlHost::of(hwnd)->notify_command(BN_CLICKED);
}

LRESULT CALLBACK button_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (control_lifecycle(hwnd, msg, wparam, lparam, make_button, &result))
        return result;
    auto* button = button_of(hwnd);
    if (msg == WM_CREATE && (button = button_of(hwnd))) {
        // Qt emits pressed before it toggles the button, so this property holds the state from
        // before the click. click() emits pressed too, so BM_CLICK takes the same path.
        QObject::connect(button, &QAbstractButton::pressed, button,
                         [button] { button->setProperty("velm_was", button->isChecked()); });
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [hwnd, button] { clicked(hwnd, button->property("velm_was").toBool()); });
        return 0;
    }
    // Group boxes end here, as do messages that arrive while there is no Qt button.
    if (!button)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    switch (msg) {
    case BM_GETCHECK:
        return get_check(button);
    case BM_SETCHECK:
        set_check(button, wparam);
        return 0;
    case BM_CLICK:
        button->click();
        return 0;
    case WM_SETTEXT:
        // Updates Qt's label; the break then passes the message to DefWindowProcW, which sets the
        // window's own text.
        button->setText(qstring(reinterpret_cast<LPCWSTR>(lparam)));
        break;
    case WM_GETDLGCODE: {
        DWORD type = type_of(DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)));
        // Tells the dialog code which button is the default one and which may become it, and marks
        // radio buttons.
        return type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON | DLGC_BUTTON
               : type == BS_PUSHBUTTON  ? DLGC_UNDEFPUSHBUTTON | DLGC_BUTTON
               : is_radio(type)         ? DLGC_RADIOBUTTON | DLGC_BUTTON
                                        : DLGC_BUTTON;
    }
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

} // namespace

const ControlClass kButtonClass{u"Button", button_proc};

} // namespace velm::ui

using namespace velm::ui;

// FALSE means that there is no such control; what the control answers to BM_SETCHECK is ignored.
BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND button = GetDlgItem(hDlg, nIDButton);
    if (!button)
        return FALSE;
    SendMessageW(button, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND button = GetDlgItem(hDlg, nIDButton);
    // The 0 for a missing control equals BST_UNCHECKED, so callers cannot tell the two apart.
    return button ? UINT(SendMessageW(button, BM_GETCHECK, 0, 0)) : 0;
}

LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                   LPARAM lParam) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

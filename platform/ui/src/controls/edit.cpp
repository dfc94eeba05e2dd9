// EDIT: single-line edits. Only typing and WM_SETTEXT send EN_CHANGE. Each paint asks the parent
// for the colours (WM_CTLCOLOREDIT; WM_CTLCOLORSTATIC when read-only or disabled): the brush fills
// the edit, the text colour draws its text (disabled: grey), and in OPAQUE mode the background
// colour fills behind the text.
#include "control_colours.h"
#include "control_host.h"
#include "controls.h"

#include "../window_widget.h"

#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>

namespace velm::ui {
namespace {

// Paints the parent's brush first and lets QLineEdit draw the frame, text and cursor over it,
// which is why the base colour is transparent.
class EditWidget : public QLineEdit {
public:
    EditWidget(HWND hwnd, const QString& text) : QLineEdit(text), hwnd_(hwnd) {
        QPalette colours = palette();
        colours.setColor(QPalette::Base, Qt::transparent); // the brush is below
        setPalette(colours);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before QLineEdit::paintEvent opens its own, as a
            // widget can have only one active painter at a time.
            QPainter painter(this);
            bool quiet = isReadOnly() || !isEnabled();
            ControlColours colours =
                ask_control_colours(hwnd_, quiet ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, painter);
            colours.fill(painter, rect(), text_cells());
            // Has to come before the base class paints, which takes its text colour from the
            // palette.
            set_palette_colour(*this, QPalette::Text, colours.text);
        }
        QLineEdit::paintEvent(event);
    }

private:
    // Where the line's text is drawn, as QLineEdit lays it out: its margins, alignment and
    // vertical centring; the whole line when the text is wider.
    QRect text_cells() const {
        // With no text there are no cells, so no background colour is filled behind it.
        if (displayText().isEmpty())
            return {};
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        QRect r = style()
                      ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                      .marginsRemoved(textMargins());
        constexpr int kMargin = 2; // QLineEdit's inner margin
        QFontMetrics metrics = fontMetrics();
        QRect line(r.x() + kMargin, r.y() + (r.height() - metrics.height() + 1) / 2,
                   r.width() - 2 * kMargin, metrics.height());
        int width = metrics.horizontalAdvance(displayText());
        if (width >= line.width())
            return line;
        // With a line starting at 2 and 96 wide and a text 40 wide, left gives 2, centred 2 + 28 =
        // 30 and right 98 - 40 = 58. The + 1 is there because QRect::right() is the last pixel
        // inside the rectangle.
        int x = line.x();
        if (alignment() & Qt::AlignRight)
            x = line.right() + 1 - width;
        else if (alignment() & Qt::AlignHCenter)
            x = line.x() + (line.width() - width) / 2;
        return QRect(x, line.y(), width, line.height());
    }

    HWND hwnd_;
};

// Null for a window that has no host or whose widget is not a line edit, so callers can pass
// whichever window they have.
QLineEdit* edit_of(HWND hwnd) {
    auto* host = ControlHost::of(hwnd);
    return host ? qobject_cast<QLineEdit*>(host->widget()) : nullptr;
}

// The widget is returned without a parent; control_lifecycle gives it one and the host then owns
// it. When both ES_CENTER and ES_RIGHT are set, centring wins.
QWidget* make_edit(HWND hwnd, const CREATESTRUCTW& cs) {
    auto* edit = new EditWidget(hwnd, qstring(cs.lpszName));
    if (cs.style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    edit->setReadOnly(cs.style & ES_READONLY);
    if (cs.style & ES_CENTER)
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    else if (cs.style & ES_RIGHT)
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

LRESULT get_selection(QLineEdit* edit, WPARAM wparam, LPARAM lparam) {
    // With nothing selected, both ends are the cursor position, so a cursor at 3 answers 3 and 3.
    int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    int end = edit->hasSelectedText() ? edit->selectionEnd() : start;
    if (auto* out = reinterpret_cast<DWORD*>(wparam))
        *out = DWORD(start);
    if (auto* out = reinterpret_cast<DWORD*>(lparam))
        *out = DWORD(end);
    // The packed result has 16 bits for each end; the values written through the pointers are not
    // cut that way.
    return MAKELONG(start, end);
}

// EM_SETSEL: -1 as the start removes the selection; an end of -1 selects to the end.
void set_selection(QLineEdit* edit, int start, int end) {
    int length = int(edit->text().size());
    if (start < 0) {
        edit->deselect();
        return;
    }
    // For a text of 5 characters, 1 and -1 select from 1 to 5, and 9 and 20 both become 5, which
    // selects nothing. A start after the end gives a negative length, which QLineEdit selects
    // backwards.
    if (end < 0 || end > length)
        end = length;
    start = std::min(start, length);
    edit->setSelection(start, end - start);
}

LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (control_lifecycle(hwnd, msg, wparam, lparam, make_edit, &result))
        return result;
    auto* edit = edit_of(hwnd);
    if (!edit)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    auto* host = ControlHost::of(hwnd);
    switch (msg) {
    case WM_CREATE:
        // QLineEdit emits textEdited for the user's edits but not for setText. Holding the bare
        // host pointer works because the host deletes the edit in its own destructor, and the
        // connection ends with the edit.
        QObject::connect(edit, &QLineEdit::textEdited, edit,
                         [host] { host->notify_command(EN_CHANGE); });
        QObject::connect(edit, &QLineEdit::editingFinished, edit, [host, edit] {
            // The signal also comes when Return is pressed; the edit still has the focus then, and
            // no EN_KILLFOCUS is sent.
            if (!edit->hasFocus())
                host->notify_command(EN_KILLFOCUS);
        });
        return 0;
    case WM_SETTEXT: {
        QSignalBlocker quiet(edit);
        edit->setText(qstring(reinterpret_cast<LPCWSTR>(lparam)));
        // The default procedure gets the text too, so the text stored with the window matches the
        // widget's.
        DefWindowProcW(hwnd, msg, wparam, lparam);
        // Sent by hand, since textEdited does not follow a setText.
        host->notify_command(EN_CHANGE);
        return TRUE;
    }
    case WM_GETTEXT:
        return copy_window_text(edit->text(), wparam, reinterpret_cast<LPWSTR>(lparam));
    case WM_GETTEXTLENGTH:
        return LRESULT(edit->text().size());
    case EM_GETSEL:
        return get_selection(edit, wparam, lparam);
    case EM_SETSEL:
        set_selection(edit, int(wparam), int(lparam));
        return 0;
    case EM_SETREADONLY:
        edit->setReadOnly(wparam);
        // The style bit follows the widget, so code that reads the window style sees the current
        // state.
        SetWindowLongPtrW(hwnd, GWL_STYLE,
                          wparam ? GetWindowLongPtrW(hwnd, GWL_STYLE) | ES_READONLY
                                 : GetWindowLongPtrW(hwnd, GWL_STYLE) & ~LONG_PTR(ES_READONLY));
        return TRUE;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit, here QLineEdit's default. A limit shorter than the
        // present text cuts the text.
        edit->setMaxLength(wparam ? int(wparam) : 32767);
        return 0;
    case WM_GETDLGCODE:
        // Tells the dialog code to leave arrow keys and characters to the edit instead of using
        // them to move between controls.
        return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

} // namespace

const ControlClass kEditClass{u"Edit", edit_proc};

} // namespace velm::ui

using namespace velm::ui;

// The caret is the focused edit's text cursor.
BOOL WINAPI GetCaretPos(LPPOINT lpPoint) {
    HWND focus = GetFocus();
    auto* edit = focus ? edit_of(focus) : nullptr;
    auto* frame = edit ? dynamic_cast<WindowWidget*>(edit->parentWidget()) : nullptr;
    // Fails and leaves the point untouched when the focus is not on an edit.
    if (!lpPoint || !frame)
        return FALSE;
    // The cursor rectangle is in the edit's own coordinates; it goes through the frame to become
    // client coordinates, as mouse points do in filter_mouse.
    QPoint at =
        edit->mapTo(frame, edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft()) -
        frame->client_offset();
    *lpPoint = POINT{at.x(), at.y()};
    return TRUE;
}

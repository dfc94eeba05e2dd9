// Controls: setters notify nobody, user input notifies the parent in the Windows order, keys go
// through the window procedure (a subclass can drop them).
#include "gui_fixture.h"

#include "commctrl.h"
#include "resources/resource.h"
#include "velm/ui/surface.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolTip>

#include <thread>

namespace velm::ui::testing {
namespace {

// Drives Win32-style controls that are backed by Qt widgets and checks both their answers and what
// their parent hears. Each test creates children of one parent window, changes them by messages or
// by synthetic Qt input on the inner widget, then reads back state, recorded messages or grabbed
// pixels. Messages sent to windows are recorded and drained with take(), so tests discard the ones
// from set-up before they count. A test that must answer or observe a message while it is being
// sent installs a handler; returning nullopt from it gives no answer of its own.
class Controls : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        parent = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 400, 300});
    }

    // The id also sets the position: id 1 sits at y 40 and id 2 at y 70, and at 24 pixels high
    // neighbours do not overlap. Two live controls with the same id would cover each other and be
    // indistinguishable in WM_COMMAND, so tests that reuse an id destroy the earlier control
    // first. For a child window the menu argument carries the id.
    HWND control(LPCWSTR cls, DWORD style, int id, LPCWSTR text = u"") {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10 + 30 * id, 150,
                               24, parent, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    }

    // findChild searches below the control's own widget, never that widget itself, and gives null
    // when nothing of type W is there. With W as plain QWidget it takes the first child of any
    // kind.
    template <class W> W* inner(HWND hwnd) { return widget_of(hwnd)->findChild<W*>(); }

    // The parent's WM_COMMAND (id, code) and scroll codes since the last call.
    std::vector<std::pair<int, int>> notifications() {
        // Both kinds of message are folded into one pair type. A command gives (id, code). A
        // scroll gives -1 in place of an id, and code * 1000 plus the high word, so code 8 with a
        // zero high word becomes (-1, 8000).
        std::vector<std::pair<int, int>> out;
        // Both messages are taken in one call, so one list can show commands and scrolls together.
        // What other windows received is skipped, but it is drained too.
        for (const auto& s : take({WM_COMMAND, WM_HSCROLL}))
            if (s.hwnd == parent)
                out.emplace_back(s.msg == WM_COMMAND ? LOWORD(s.wparam) : -1,
                                 HIWORD(s.wparam) +
                                     (s.msg == WM_HSCROLL ? LOWORD(s.wparam) * 1000 : 0));
        return out;
    }

    HWND parent{};
};

using Got = std::vector<std::pair<int, int>>;

// Radio buttons 3, 4 and 5 form one group, because WS_GROUP starts a group and the next WS_GROUP,
// on button 6, ends it. A click in the first group must therefore leave button 6 alone.
TEST_F(Controls, ButtonsToggleBeforeTheyNotifyAndSettersStayQuiet) {
    HWND check = control(u"Button", BS_AUTOCHECKBOX, 1, u"Auto");
    HWND manual = control(u"Button", BS_CHECKBOX, 2, u"Manual");
    HWND r1 = control(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 3);
    HWND r2 = control(u"Button", BS_AUTORADIOBUTTON, 4);
    HWND r3 = control(u"Button", BS_AUTORADIOBUTTON, 5);
    HWND other_group = control(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 6);
    // -1 is no check state, so the later comparison fails if the notification never arrives.
    LRESULT state_at_notify = -1;
    // The state is read from inside the notification, through the control handle in lparam.
    // Reading it after the click could not show whether the toggle came before or after
    // BN_CLICKED.
    handler = [&](HWND, UINT msg, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
        if (msg == WM_COMMAND && LOWORD(wparam) == 1)
            state_at_notify = SendMessageW(reinterpret_cast<HWND>(lparam), BM_GETCHECK, 0, 0);
        return std::nullopt;
    };
    // Drops whatever creating the controls sent, so that the lists below hold only what follows.
    take({});

    // Three ways of setting a check from code: by message, by dialog id, and on a lone radio
    // button. None may reach the parent.
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    CheckDlgButton(parent, 3, BST_CHECKED);
    SendMessageW(other_group, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ(IsDlgButtonChecked(parent, 1), UINT(BST_CHECKED));

    // The box was checked by message above, so this click has to clear it. The point lies near the
    // left edge, halfway down the 24 pixel high control.
    QTest::mouseClick(inner<QAbstractButton>(check), Qt::LeftButton, {}, QPoint(6, 12));
    EXPECT_EQ(state_at_notify, BST_UNCHECKED); // toggled, then BN_CLICKED
    QTest::mouseClick(inner<QAbstractButton>(manual), Qt::LeftButton, {}, QPoint(6, 12));
    EXPECT_EQ(SendMessageW(manual, BM_GETCHECK, 0, 0), BST_UNCHECKED); // its owner decides
    QTest::mouseClick(inner<QAbstractButton>(r2), Qt::LeftButton, {}, QPoint(6, 12));
    // One call covers all three clicks, so their order is checked as well. The radio button
    // notifies under its own id, and clearing its neighbour r1 adds no entry.
    EXPECT_EQ(notifications(), (Got{{1, BN_CLICKED}, {2, BN_CLICKED}, {4, BN_CLICKED}}));
    EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(r3, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(other_group, BM_GETCHECK, 0, 0), BST_CHECKED);
}

// Expects the procedure it replaced in GWLP_USERDATA. Returning 0 for an 'x' ends the message
// here, so the edit never inserts the character; everything else goes on to the old procedure.
LRESULT CALLBACK drop_x(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_CHAR && wparam == 'x')
        return 0;
    return CallWindowProcW(old, hwnd, msg, wparam, lparam);
}

TEST_F(Controls, EditsNotifyForTypingAndWmSetTextAndKeysPassTheSubclass) {
    HWND edit = control(u"Edit", ES_AUTOHSCROLL, 1);
    take({});
    // For an edit, setting the text from code does notify, unlike the other setters in these
    // tests: one EN_CHANGE for the whole replacement.
    SetWindowTextW(edit, u"hello");
    EXPECT_EQ(notifications(), (Got{{1, EN_CHANGE}}));
    SendMessageW(edit, EM_SETSEL, 1, 3);
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(std::pair(start, end), std::pair(DWORD(1), DWORD(3)));
    // 0 and -1 select the whole text. The selection is left in place on purpose: the first key
    // typed below replaces "hello".
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    EXPECT_TRUE(inner<QLineEdit>(edit)->isReadOnly());
    // Typing is refused while the edit is read-only, so this must be undone before the key clicks.
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);

    // drop_x needs the old procedure in GWLP_USERDATA before any message reaches it, so these two
    // calls stay together. SetWindowLongPtrW returns the value it replaces, which here is that
    // procedure.
    auto old = SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&drop_x));
    SetWindowLongPtrW(edit, GWLP_USERDATA, old);
    QTest::keyClicks(inner<QLineEdit>(edit), "axb");
    WCHAR text[16];
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"ab"); // "hello" was selected and replaced
    // 'a' turns "hello" into "a" and 'b' makes it "ab", which is two changes; the dropped 'x' adds
    // none. The list also shows that EM_SETSEL and EM_SETREADONLY sent no notification.
    EXPECT_EQ(notifications(), (Got{{1, EN_CHANGE}, {1, EN_CHANGE}}));
}

// The same selection change is made three ways: by message on the GUI thread, by message from a
// worker, and by a key. Only the key may produce CBN_SELCHANGE.
TEST_F(Controls, ComboSelectionFromCodeOrAnotherThreadIsQuietAndFromTheUserNotifies) {
    HWND combo = control(u"ComboBox", CBS_DROPDOWNLIST, 1);
    for (LPCWSTR item : {u"one", u"two", u"three"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    take({});
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
    // The items are 0 to 2, so index 7 is an error and not a clamp to the last one.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 7, 0), CB_ERR);
    // Installed before the worker starts, so the WM_APP that ends the run below cannot be missed.
    handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_APP)
            PostQuitMessage(0);
        return std::nullopt;
    };
    // SendMessageW from another thread waits until the GUI thread has handled the message, so
    // WM_APP is posted only after the selection is made.
    std::thread worker([&] {
        SendMessageW(combo, CB_SETCURSEL, 2, 0);
        PostMessageW(parent, WM_APP, 0, 0);
    });
    // The GUI thread has to be dispatching for the worker's send to finish. Joining the worker
    // first would leave each thread waiting for the other.
    gui->run();
    worker.join();
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    WCHAR text[16];
    // The result is the length without the terminator: 5 for "three".
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_EQ(std::u16string(text), u"three");
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(text)), CB_ERR);

    // Up moves from item 2, set by the worker, to item 1.
    QTest::keyClick(inner<QComboBox>(combo), Qt::Key_Up);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(notifications(), (Got{{1, CBN_SELCHANGE}}));
}

TEST_F(Controls, DropDownListTextIsTheSelectedItems) {
    HWND combo = control(u"ComboBox", CBS_DROPDOWNLIST, 1);
    for (LPCWSTR item : {u"one", u"three"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    WCHAR text[16];
    // Nothing is selected yet, so the window text is empty even though the list has items.
    EXPECT_EQ(GetWindowTextW(combo, text, 16), 0);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(GetWindowTextLengthW(combo), 5);
    EXPECT_EQ(GetWindowTextW(combo, text, 16), 5);
    EXPECT_EQ(std::u16string(text), u"three");
    // A buffer of 3 holds two characters and the terminator, and the result counts only the
    // characters: "th" and 2.
    EXPECT_EQ(GetWindowTextW(combo, text, 3), 2); // cut to the buffer, terminated
    EXPECT_EQ(std::u16string(text), u"th");
    QTest::keyClick(inner<QComboBox>(combo), Qt::Key_Up);
    GetWindowTextW(combo, text, 16);
    EXPECT_EQ(std::u16string(text), u"one");
}

// The height a drop-down combo is made with is its list's: the window is the closed field, with
// no scroll bar of its own, as tall as its field whatever font it gets.
TEST_F(Controls, DropDownComboIsAsTallAsItsFieldWithoutScrollBars) {
    // Asks for a height of 200 and both scroll bar styles, so the size and client checks below
    // would fail if either were applied to the window itself.
    HWND combo = CreateWindowExW(0, u"ComboBox", u"",
                                 WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_HSCROLL,
                                 10, 10, 150, 200, parent, nullptr, nullptr, nullptr);
    auto* field = inner<QComboBox>(combo);
    LOGFONTW large{};
    // A negative lfHeight gives the character height in pixels, here 40, leaving out internal
    // leading.
    large.lfHeight = -40;
    HFONT big = CreateFontIndirectW(&large);
    // The null entry is the pass with the font the combo starts with; the second pass sets the big
    // one on the same window, which has to grow with it.
    for (HFONT font : {HFONT(nullptr), big}) {
        if (font)
            SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        RECT window, client;
        GetWindowRect(combo, &window);
        GetClientRect(combo, &client);
        const QSize size(window.right - window.left, window.bottom - window.top);
        EXPECT_EQ(size, QSize(150, field->sizeHint().height()));
        // A client area equal to the window leaves no room for a scroll bar or border outside the
        // field.
        EXPECT_EQ(QSize(client.right, client.bottom), size);
        EXPECT_EQ(field->geometry().size(), size);
    }
    // Above 40 shows that the large font reached the field; below 200 shows that its height was
    // not simply the one asked for at creation.
    EXPECT_GT(field->sizeHint().height(), 40); // the font took
    EXPECT_LT(field->sizeHint().height(), 200);
    // The combo goes first, because it still uses the font that is deleted next.
    DestroyWindow(combo);
    DeleteObject(big);
}

// The first and last columns of an edit's text (dark pixels), in the edit's own coordinates.
std::pair<int, int> ink_columns(QWidget* edit) {
    QImage image = edit->grab().toImage();
    // Starting values for an empty search: without ink the result is {width, -1}, so first is not
    // below last and the caller's ASSERT_LT stops the test.
    int first = image.width(), last = -1;
    // Only the middle half of the rows is read, and the loop inside skips three columns at each
    // side, so that the edit's frame is not taken for text.
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// Judges alignment by where the dark pixels of a short text fall. "WW" is narrow beside the 150
// pixel control, so left, centre and right give clearly different columns.
TEST_F(Controls, EditsAlignTheirTextAsTheirStyleSays) {
    struct Case {
        DWORD style;
        const char* where;
    };
    for (const auto& c :
         {Case{ES_LEFT, "left"}, Case{ES_CENTER, "centre"}, Case{ES_RIGHT, "right"}}) {
        SCOPED_TRACE(c.where);
        HWND edit = control(u"Edit", c.style, 1, u"WW");
        auto* line = inner<QLineEdit>(edit);
        auto [first, last] = ink_columns(line);
        ASSERT_LT(first, last);
        // The centre case compares the midpoint of the ink with the midpoint of the widget, within
        // 4 pixels; the other two only ask that the ink comes within 10 pixels of its edge.
        int middle = line->width() / 2, ink_middle = (first + last) / 2;
        if (c.style == ES_LEFT)
            EXPECT_LT(first, 10);
        else if (c.style == ES_CENTER)
            EXPECT_NEAR(ink_middle, middle, 4);
        else
            EXPECT_GT(last, line->width() - 10);
        // The next case reuses id 1 and with it the same place in the parent.
        DestroyWindow(edit);
    }
}

TEST_F(Controls, TrackbarSettersAreQuietAndStepsScrollThenEndTrack) {
    HWND bar = control(TRACKBAR_CLASSW, 0, 1);
    take({});
    // The low word is the minimum and the high word the maximum: 0 to 10.
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessageW(bar, TBM_SETPOS, TRUE, 5);
    SendMessageW(bar, TBM_SETTICFREQ, 2, 0);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 5);
    EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0), 10);
    EXPECT_TRUE(notifications().empty());

    QTest::keyClick(inner<QSlider>(bar), Qt::Key_Right);
    // Runs anything the key press left queued before the position and the notifications are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 6);
    // A step is two scrolls: the line code, 1, then the end code, 8. Their high words are zero, so
    // the pairs are (-1, 1000) and (-1, 8000); the new position has to be asked for with
    // TBM_GETPOS.
    EXPECT_EQ(notifications(), (Got{{-1, TB_LINEDOWN * 1000}, {-1, TB_ENDTRACK * 1000}}));
}

// Compares two trackbars that differ only in TBS_NOTICKS, with the same size, range and position,
// so that a pixel difference comes from the ticks.
TEST_F(Controls, TrackbarsDrawTicksUnlessTheirStyleSaysNone) {
    HWND ticked = control(TRACKBAR_CLASSW, 0, 1);
    HWND plain = control(TRACKBAR_CLASSW, TBS_NOTICKS, 2);
    for (HWND bar : {ticked, plain})
        SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    QImage with = widget_of(ticked)->grab().toImage();
    QImage without = widget_of(plain)->grab().toImage();
    // Both images are read with the same coordinates below, so different sizes must stop the test
    // here.
    ASSERT_EQ(with.size(), without.size());
    // Ticks are lines drawn where the bar without them shows only its background.
    int tick_rows = 0;
    // A row counts only if the images differ in it and the bar without ticks has one colour right
    // across it. Rows through the groove or the handle are not uniform there, so differences in
    // them are ignored.
    for (int y = 0; y < with.height(); ++y) {
        bool differs = false, plain_row = true;
        for (int x = 0; x < with.width(); ++x) {
            differs |= with.pixel(x, y) != without.pixel(x, y);
            plain_row &= without.pixel(x, y) == without.pixel(0, y);
        }
        tick_rows += differs && plain_row;
    }
    EXPECT_GT(tick_rows, 0);
}

// COLORREF keeps red in its lowest byte while QRgb keeps blue there, so the channels are moved one
// by one. RGB(255, 0, 0) is 0x0000FF and becomes 0xFFFF0000, with the alpha set to opaque.
QRgb rgb(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST_F(Controls, StaticsPaintWithTheColoursTheParentAnswers) {
    HWND label = control(u"Static", SS_LEFT, 1, u"Hello");
    HWND plain = control(u"Static", SS_LEFT, 2, u"");
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    std::vector<HWND> asked;
    handler = [&](HWND, UINT msg, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
        // Only the label is answered. The second static gets no answer, which lets the end of the
        // test check the default colours with the same handler in place.
        if (msg != WM_CTLCOLORSTATIC || reinterpret_cast<HWND>(lparam) != label)
            return std::nullopt;
        asked.push_back(reinterpret_cast<HWND>(lparam));
        // The parent answers in two ways at once: text colour through the device context in
        // wparam, background through the returned brush.
        SetTextColor(reinterpret_cast<HDC>(wparam), RGB(0, 0, 255));
        return reinterpret_cast<LRESULT>(red);
    };
    // Grabbing renders the widget, and that painting is what sends WM_CTLCOLORSTATIC. The next
    // check wants exactly one question for one painting.
    QImage shown = inner<QWidget>(label)->grab().toImage();
    EXPECT_EQ(asked, std::vector<HWND>{label});
    // The text is left-aligned and short, so the bottom right corner shows only the brush.
    EXPECT_EQ(shown.pixel(shown.width() - 2, shown.height() - 2), qRgb(255, 0, 0));
    int blue = 0;
    // Smoothed text edges mix blue into the red background. A pixel counts only where blue is more
    // than twice red: pure text (0, 0, 255) does, an even mix (128, 0, 128) does not.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            blue += qBlue(shown.pixel(x, y)) > 2 * qRed(shown.pixel(x, y));
    EXPECT_GT(blue, 10); // the text
    // Unanswered, the default colours: the dialog face.
    QImage face = inner<QWidget>(plain)->grab().toImage();
    EXPECT_EQ(face.pixel(2, 2), rgb(GetSysColor(COLOR_3DFACE)));
    DeleteObject(red);
}

// Runs each kind of control twice, with an opaque and a transparent text background. The answer
// uses three separate colours, so counting pixels tells which part of it was used: red for the
// brush, blue for the text, green for the cells behind the text.
TEST_F(Controls, ControlsPaintWithTheBrushTextAndBackgroundTheirParentAnswers) {
    struct Case {
        LPCWSTR cls;
        DWORD style;
        UINT asks;        // the message the control sends its parent
        bool text_colour; // the text takes the answered colour
        bool text_cells;  // OPAQUE fills behind the text
    } cases[] = {
        {u"Edit", 0, WM_CTLCOLOREDIT, true, true},
        {u"Edit", ES_READONLY, WM_CTLCOLORSTATIC, true, true},
        {u"Edit", WS_DISABLED, WM_CTLCOLORSTATIC, false, true}, // disabled text stays grey
        {u"Static", SS_LEFT, WM_CTLCOLORSTATIC, true, true},
        {u"Button", BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC, true, true},
        {u"Button", BS_AUTORADIOBUTTON, WM_CTLCOLORSTATIC, true, true},
        {u"Button", BS_PUSHBUTTON, WM_CTLCOLORBTN, false, false}, // the brush shows round the face
    };
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 200, 0);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    int mode = OPAQUE;
    std::vector<UINT> asked;
    handler = [&](HWND, UINT msg, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
        // The WM_CTLCOLOR messages are numbered without a gap from EDIT to STATIC, so two
        // comparisons cover the whole family.
        if (msg < WM_CTLCOLOREDIT || msg > WM_CTLCOLORSTATIC)
            return std::nullopt;
        asked.push_back(msg);
        auto dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkColor(dc, RGB(0, 200, 0));
        SetBkMode(dc, mode);
        return reinterpret_cast<LRESULT>(brush);
    };
    for (const auto& c : cases)
        for (int m : {OPAQUE, TRANSPARENT}) {
            // The handler captures mode by reference, so setting it here changes the answer for
            // the control painted next.
            mode = m;
            HWND hwnd = control(c.cls, c.style, 1, u"Hello");
            // A visible control may already have painted and asked while it was created; only the
            // questions from the grab below count.
            asked.clear();
            QImage shown = widget_of(hwnd)->grab().toImage();
            std::string what = QString::fromUtf16(c.cls).toStdString() + " " +
                               std::to_string(c.style) + (m == OPAQUE ? " opaque" : " transparent");
            // An empty list has to stop the test, because back() on it is undefined.
            ASSERT_FALSE(asked.empty()) << what;
            EXPECT_EQ(asked.back(), c.asks) << what;
            int reds = 0, greens = 0, blues = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    QRgb p = shown.pixel(x, y);
                    // The brush and the text cells are flat fills, so they are matched exactly.
                    // Blue text is matched by limits instead, because smoothing blends its edges
                    // with what lies behind.
                    reds += p == red;
                    greens += p == green;
                    blues += qBlue(p) > 150 && qRed(p) < 60 && qGreen(p) < 60;
                }
            EXPECT_GT(reds, 0) << what;
            EXPECT_EQ(blues > 5, c.text_colour) << what;
            // Green needs both conditions. A transparent edit shows none although it has text
            // cells, and an opaque push button shows none because it draws no cells.
            EXPECT_EQ(greens > 5, c.text_cells && m == OPAQUE) << what;
            DestroyWindow(hwnd);
        }
    // The handler returns the brush and refers to locals of this test, so it is removed before the
    // brush is deleted.
    handler = nullptr;
    DeleteObject(brush);
}

TEST_F(Controls, BitmapStaticsShowTheirImageAtItsSize) {
    HWND picture = control(u"Static", SS_BITMAP, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 20, 10); // black
    DeleteDC(dc);
    // STM_SETIMAGE returns the image it replaces; a new control has none, hence 0.
    EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)),
              0);
    EXPECT_EQ(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0),
              reinterpret_cast<LRESULT>(bitmap));
    RECT r;
    // The control was made 150 by 24 and has taken the bitmap's 20 by 10. The pixel read below,
    // (19, 9), is the last one of the image.
    GetClientRect(picture, &r);
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.bottom, 10);
    QImage shown = inner<QWidget>(picture)->grab().toImage();
    EXPECT_EQ(shown.pixel(19, 9), qRgb(0, 0, 0));
    DestroyWindow(picture); // the caller's bitmap stays the caller's

    // SS_REALSIZECONTROL keeps the control's size and stretches the image over it.
    HWND stretched = control(u"Static", SS_BITMAP | SS_REALSIZECONTROL, 2);
    // The same bitmap is used after the first control is gone, which works only if that control
    // did not delete it.
    SendMessageW(stretched, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    GetClientRect(stretched, &r);
    EXPECT_EQ(std::pair(r.right, r.bottom), std::pair(LONG(150), LONG(24)));
    shown = inner<QWidget>(stretched)->grab().toImage();
    // The far corner of the 150 by 24 control is black only if the 20 by 10 image was stretched
    // over all of it.
    EXPECT_EQ(shown.pixel(149, 23), qRgb(0, 0, 0));
    DestroyWindow(stretched);
    // Success here shows that neither control deleted the bitmap on its way out.
    EXPECT_TRUE(DeleteObject(bitmap));

    // Made from a template, the window text is a bitmap resource's ordinal, never text.
    HWND missing = CreateWindowExW(0, u"Static", MAKEINTRESOURCEW(104), WS_CHILD | SS_BITMAP, 0, 0,
                                   5, 5, parent, nullptr, nullptr, nullptr);
    // The window must be created even though no image comes of it; a failed load leaves
    // STM_GETIMAGE answering 0.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(SendMessageW(missing, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);

    // The template's own form of an ordinal: 0xFFFF, then the number.
    const char16_t ordinal[] = {0xFFFF, IDB_PIXELS, 0};
    // The ordinal is looked up in the module passed as the instance; the static above passed none.
    HWND from_template = CreateWindowExW(0, u"Static", ordinal, WS_CHILD | SS_BITMAP, 0, 0, 5, 5,
                                         parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(from_template, nullptr);
    EXPECT_NE(SendMessageW(from_template, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
}

// Subclasses of a static keep the class procedure in GWLP_USERDATA: one paints the window green
// itself, the other leaves WM_PAINT to the class.
LRESULT CALLBACK paints_green(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Only WM_PAINT is kept from the class. The rest, size and text handling included, still needs
    // the class procedure.
    if (msg != WM_PAINT)
        return CallWindowProcW(previous, hwnd, msg, wparam, lparam);
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint also mark the area as painted. If WM_PAINT returned without them,
    // the window would stay invalid and be asked to paint again.
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &ps.rcPaint, green);
    DeleteObject(green);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT CALLBACK leaves_paint(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return CallWindowProcW(previous, hwnd, msg, wparam, lparam);
}

TEST_F(Controls, SubclassedStaticsShowTheirOwnPaintingOrTheClasses) {
    for (WNDPROC proc : {&paints_green, &leaves_paint}) {
        HWND picture = control(u"Static", SS_LEFT, 1);
        // The class procedure is stored before the subclass is installed, so the subclass finds it
        // there from its first message on.
        SetWindowLongPtrW(picture, GWLP_USERDATA, GetWindowLongPtrW(picture, GWLP_WNDPROC));
        SetWindowLongPtrW(picture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
        QImage shown = inner<QWidget>(picture)->grab().toImage();
        // The static has no text, so when the class paints, its centre shows the plain dialog
        // face.
        QRgb expected = proc == &paints_green ? qRgb(0, 255, 0) : rgb(GetSysColor(COLOR_3DFACE));
        EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), expected);
        // Painted again at once, as a picture window does after changing its picture.
        RedrawWindow(picture, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        // The grab is repeated to see that a redraw requested through RedrawWindow leaves the same
        // result as the first painting.
        shown = inner<QWidget>(picture)->grab().toImage();
        EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), expected);
        DestroyWindow(picture);
    }
}

TEST_F(Controls, IconStaticsLoadTheirIconAndShowItAtIconSize) {
    // The text argument is an icon's ordinal, loaded from the module given as the instance. The 5
    // by 5 size asked for gives way to the icon's 32 by 32.
    HWND icon = CreateWindowExW(0, u"Static", MAKEINTRESOURCEW(IDI_APP), WS_CHILD | SS_ICON, 0, 0,
                                5, 5, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(icon, nullptr);
    HICON loaded = reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0));
    ASSERT_NE(loaded, nullptr);
    // STM_GETICON and STM_GETIMAGE with IMAGE_ICON give the same handle, while asking the same
    // control for a bitmap gives 0.
    EXPECT_EQ(SendMessageW(icon, STM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(loaded));
    EXPECT_EQ(SendMessageW(icon, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    RECT r;
    GetClientRect(icon, &r);
    EXPECT_EQ(std::pair(r.right, r.bottom), std::pair(LONG(32), LONG(32)));
    QImage shown = inner<QWidget>(icon)->grab().toImage();
    EXPECT_EQ(shown.pixel(2, 2), qRgb(255, 0, 0)); // the icon's first pixel, scaled up

    // Another icon replaces it; the control frees the one it loaded, never the caller's.
    HICON mine = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP));
    // Replacing the icon the control loaded itself returns 0 and not its handle, because that icon
    // is freed in the exchange. The failing DestroyIcon on the next line shows that the handle is
    // gone.
    EXPECT_EQ(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(mine), 0), 0);
    EXPECT_FALSE(DestroyIcon(loaded));
    // This time the icon replaced is the caller's, so its handle is handed back. It also leaves
    // the control empty, which is why the STM_SETIMAGE that follows returns 0.
    EXPECT_EQ(SendMessageW(icon, STM_SETICON, 0, 0), reinterpret_cast<LRESULT>(mine));
    EXPECT_EQ(SendMessageW(icon, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(mine)), 0);
    DestroyWindow(icon);
    // The control still held this icon when it was destroyed; success here shows that it did not
    // free it.
    EXPECT_TRUE(DestroyIcon(mine));
}

// Two lists get the same strings and the same clicks. One has LBS_NOTIFY and LBS_SORT, the other
// neither, so every difference in order and notifications comes from the style.
TEST_F(Controls, ListBoxesNotifyUserSelectionsOnlyWithLbsNotify) {
    HWND sorted = control(u"ListBox", LBS_NOTIFY | LBS_SORT, 1);
    HWND quiet = control(u"ListBox", 0, 2);
    for (HWND list : {sorted, quiet})
        for (LPCWSTR item : {u"pear", u"Apple", u"fig"})
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    WCHAR text[16];
    std::vector<std::u16string> order;
    for (int i = 0; i < 3; ++i) {
        SendMessageW(sorted, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        order.emplace_back(text);
    }
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Apple", u"fig", u"pear"}));
    // Without LBS_SORT the items stay as added, so index 1 is "Apple" with 5 characters.
    EXPECT_EQ(SendMessageW(quiet, LB_GETTEXTLEN, 1, 0), 5);
    EXPECT_EQ(SendMessageW(quiet, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(text)), LB_ERR);
    // A start of -1 searches from the first item. Case is ignored, so "FIG" finds "fig" at sorted
    // index 1.
    EXPECT_EQ(
        SendMessageW(sorted, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"FIG")), 1);
    take({});

    EXPECT_EQ(SendMessageW(sorted, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(sorted, LB_SETCURSEL, 2, 0), 2);
    // An index past the end fails and also clears the selection made just before, as the next
    // LB_GETCURSEL shows.
    EXPECT_EQ(SendMessageW(sorted, LB_SETCURSEL, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(sorted, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_TRUE(notifications().empty());

    for (HWND list : {sorted, quiet}) {
        auto* widget = inner<QListWidget>(list);
        // Item views take mouse input on their viewport, and visualItemRect is given in viewport
        // coordinates, so the click goes there and not to the list widget itself.
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {},
                          widget->visualItemRect(widget->item(1)).center());
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    }
    // Both lists now have item 1 selected, but only the one with LBS_NOTIFY told the parent.
    EXPECT_EQ(notifications(), (Got{{1, LBN_SELCHANGE}}));
    // LB_DELETESTRING returns how many items are left: 2 of 3.
    EXPECT_EQ(SendMessageW(sorted, LB_DELETESTRING, 0, 0), 2);
    SendMessageW(sorted, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(sorted, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(Controls, ProgressBarsClampAndWrap) {
    HWND bar = control(PROGRESS_CLASSW, 0, 1);
    struct Step {
        UINT msg;
        WPARAM wparam;
        LPARAM lparam;
        LRESULT result;
        int position;
    };
    // The steps run on one bar, so each row starts from the position the row above left. Setters
    // return the old value: PBM_SETRANGE returns MAKELONG(-50, 2000) and pulls the position from
    // -20 up to 0. For the wrap, 60 + 60 = 120 passes the end of 0 to 100 by 20, which gives 20.
    for (const auto& s : std::initializer_list<Step>{
             {PBM_SETPOS, 40, 0, 0, 40},
             {PBM_SETRANGE32, WPARAM(-50), 2000, MAKELONG(0, 100), 40},
             {PBM_SETPOS, 5000, 0, 40, 2000},
             {PBM_SETPOS, WPARAM(-70), 0, 2000, -50},
             {PBM_DELTAPOS, 30, 0, -50, -20},
             {PBM_SETRANGE, 0, MAKELPARAM(0, 100), MAKELONG(-50, 2000), 0},
             {PBM_SETSTEP, 60, 0, 10, 0},
             {PBM_STEPIT, 0, 0, 0, 60},
             {PBM_STEPIT, 0, 0, 60, 20}, // past the end: round again
             {PBM_GETRANGE, TRUE, 0, 0, 20},
         }) {
        // The offset from WM_USER is printed so that a failure tells which message of the table it
        // belongs to.
        EXPECT_EQ(SendMessageW(bar, s.msg, s.wparam, s.lparam), s.result) << s.msg - WM_USER;
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), s.position) << s.msg - WM_USER;
    }
    EXPECT_EQ(inner<QProgressBar>(bar)->value(), 20);
}

LRESULT CALLBACK drop_left_button(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Both halves of the click are dropped, so the button neither goes down nor comes up and has
    // nothing to report.
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)
        return 0;
    return CallWindowProcW(old, hwnd, msg, wparam, lparam);
}

TEST_F(Controls, MouseInputPassesTheWindowProcedureSoASubclassCanDropIt) {
    HWND button = control(u"Button", BS_PUSHBUTTON, 1, u"Push");
    HWND dropped = control(u"Button", BS_PUSHBUTTON, 2, u"Dropped");
    auto old =
        SetWindowLongPtrW(dropped, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&drop_left_button));
    SetWindowLongPtrW(dropped, GWLP_USERDATA, old);
    take({});
    QTest::mouseClick(inner<QAbstractButton>(button), Qt::LeftButton, {}, QPoint(30, 12));
    QTest::mouseClick(inner<QAbstractButton>(dropped), Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(notifications(), (Got{{1, BN_CLICKED}}));
}

TEST_F(Controls, CaretIsTheFocusedEditsTextCursor) {
    HWND edit = control(u"Edit", ES_AUTOHSCROLL, 1);
    POINT caret{};
    // The edit exists but has no focus yet, so there is no caret to report.
    EXPECT_FALSE(GetCaretPos(&caret));
    SetWindowTextW(edit, u"some text");
    SetFocus(edit);
    EXPECT_EQ(GetFocus(), edit);
    SendMessageW(edit, EM_SETSEL, 0, 0);
    ASSERT_TRUE(GetCaretPos(&caret));
    POINT start = caret;
    // 9 is the length of "some text", so the empty selection puts the caret at its end. It must
    // move right by more than 20 pixels and stay on the same line.
    SendMessageW(edit, EM_SETSEL, 9, 9);
    ASSERT_TRUE(GetCaretPos(&caret));
    EXPECT_GT(caret.x, start.x + 20);
    EXPECT_EQ(caret.y, start.y);
}

// The parent's notifications and scrolls as text, in order, read while they are sent.
class Notified : public Controls {
protected:
    void SetUp() override {
        // The base set-up creates the parent that the handler compares against, so it runs before
        // the handler is installed.
        Controls::SetUp();
        handler = [this](HWND hwnd, UINT msg, WPARAM wparam,
                         LPARAM lparam) -> std::optional<LRESULT> {
            if (hwnd != parent)
                return std::nullopt;
            if (msg == WM_NOTIFY) {
                auto* header = reinterpret_cast<NMHDR*>(lparam);
                // Notification codes are negative numbers held in an unsigned field; the cast to
                // int writes them with their sign.
                std::string line = "notify " + std::to_string(int(header->code));
                if (header->code == UDN_DELTAPOS) {
                    auto* change = reinterpret_cast<NMUPDOWN*>(lparam);
                    // Position and step are written with nothing between them: position 126 with
                    // step 1 reads "1261", and position 127 with step 0 reads "1270".
                    line += " " + std::to_string(change->iPos) + std::to_string(change->iDelta);
                }
                log.push_back(line);
                // A non-zero answer refuses a pending up-down step or tab change. A tooltip's
                // request for text is not a question of that kind, so veto leaves it at 0.
                return veto && header->code != UINT(TTN_GETDISPINFOW) ? 1 : 0;
            }
            if (msg == WM_COMMAND)
                log.push_back("command " + std::to_string(LOWORD(wparam)) + " " +
                              std::to_string(HIWORD(wparam)));
            // Scrolls read "v code position". The position travels in an unsigned 16-bit word, and
            // the cast to short brings back negative values: 0xFFEB reads as -21.
            if (msg == WM_VSCROLL || msg == WM_HSCROLL)
                log.push_back((msg == WM_VSCROLL ? "v " : "h ") + std::to_string(LOWORD(wparam)) +
                              " " + std::to_string(short(HIWORD(wparam))));
            return std::nullopt;
        };
    }

    // For a vertical up-down control the first half is the upper arrow. The points stay 2 or 3
    // pixels inside the edge, so they hit an arrow at whatever height the control has.
    void click(HWND hwnd, bool first_half) {
        QWidget* widget = inner<QWidget>(hwnd);
        QPoint at(widget->width() / 2, first_half ? 2 : widget->height() - 3);
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    }

    std::vector<std::string> log;
    // While this is set, the handler answers WM_NOTIFY with 1, which refuses the change being
    // asked about.
    bool veto = false;
};

using Log = std::vector<std::string>;

TEST_F(Notified, UpDownClickSetsTheBuddyThenScrolls) {
    // The edit has to be created first: UDS_AUTOBUDDY takes the window that comes just before the
    // up-down control as its buddy.
    HWND edit = control(u"Edit", 0, 1, u"");
    HWND spin = control(
        UPDOWN_CLASSW,
        UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 2);
    ASSERT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), edit);
    RECT e, s;
    GetWindowRect(edit, &e);
    GetWindowRect(spin, &s);
    EXPECT_EQ(e.right, s.left); // the arrows took the buddy's right end
    EXPECT_EQ(s.bottom - s.top, e.bottom - e.top);

    SendMessageW(spin, UDM_SETRANGE32, WPARAM(-127), 127);
    // Returns the previous position, 0. Starting at 126, one below the maximum, lets the first
    // click step and the second one meet the limit.
    EXPECT_EQ(SendMessageW(spin, UDM_SETPOS32, 0, 126), 0);
    EXPECT_EQ(log, (Log{"command 1 " + std::to_string(EN_CHANGE)})); // the buddy's new text
    log.clear();
    click(spin, true);
    click(spin, true); // at the maximum: no change, no position
    // The first click asks (126, step 1), writes the buddy's text, then scrolls with code 4 for
    // the new position and code 8 for the end. The second click asks with step 0 and then sends
    // only the end scroll.
    EXPECT_EQ(log, (Log{"notify " + std::to_string(int(UDN_DELTAPOS)) + " 1261",
                        "command 1 " + std::to_string(EN_CHANGE), "v 4 127", "v 8 127",
                        "notify " + std::to_string(int(UDN_DELTAPOS)) + " 1270", "v 8 127"}));
    WCHAR text[16];
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"127");

    // A number typed into the buddy is where the next step starts; arrow keys step too.
    SetWindowTextW(edit, u"-20");
    log.clear();
    // The key goes to the edit, not to the up-down control; with UDS_ARROWKEYS it steps the
    // control all the same, from the -20 just written to -21.
    QTest::keyClick(inner<QLineEdit>(edit), Qt::Key_Down);
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), -21);
    EXPECT_EQ(log.back(), "v 8 -21");
    SetWindowTextW(edit, u"abc");
    BOOL error = FALSE;
    // Text that is no number is reported through the flag that lparam points to. UDM_GETPOS has no
    // such flag and reports it in its high word instead.
    SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
    EXPECT_TRUE(error);
    EXPECT_EQ(HIWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 1);
}

TEST_F(Notified, UpDownStepsTowardsTheMaximumEvenWhenItIsTheLowerEnd) {
    struct Case {
        DWORD style;
        LPARAM range; // UDM_SETRANGE: MAKELPARAM(maximum, minimum)
        int start;
        bool up;
        int expected;
    };
    // "Up" always means towards the maximum. MAKELPARAM(0, 10) has maximum 0 and minimum 10, so up
    // from 5 gives 4, and up from 0 stays there, or goes on to 10 with UDS_WRAP.
    for (const auto& c : std::initializer_list<Case>{
             {0, MAKELPARAM(10, 0), 5, true, 6},
             {0, MAKELPARAM(10, 0), 5, false, 4},
             {0, MAKELPARAM(0, 10), 5, true, 4}, // reversed
             {0, MAKELPARAM(0, 10), 5, false, 6},
             {0, MAKELPARAM(0, 10), 0, true, 0},
             {UDS_WRAP, MAKELPARAM(0, 10), 0, true, 10},
             {UDS_WRAP, MAKELPARAM(10, 0), 10, true, 0},
             {UDS_HORZ, MAKELPARAM(10, 0), 5, false, 4}, // left arrow
         }) {
        HWND spin = control(UPDOWN_CLASSW, c.style, 3);
        SendMessageW(spin, UDM_SETRANGE, 0, c.range);
        SendMessageW(spin, UDM_SETPOS, 0, c.start);
        QWidget* widget = inner<QWidget>(spin);
        // A horizontal control steps up with its right arrow and down with its left one, so the
        // click moves along x instead of y.
        QPoint at = (c.style & UDS_HORZ) ? QPoint(c.up ? widget->width() - 2 : 2, 5)
                                         : QPoint(5, c.up ? 2 : widget->height() - 3);
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), c.expected)
            << c.style << " " << c.start << " " << c.up;
        DestroyWindow(spin);
    }
    HWND spin = control(UPDOWN_CLASSW, 0, 3);
    // The low word is the maximum, so an untouched control has maximum 0 and minimum 100, and its
    // upper arrow counts down.
    EXPECT_EQ(SendMessageW(spin, UDM_GETRANGE, 0, 0), MAKELONG(0, 100)); // backwards by default
    // 500 is outside the range and is clamped to its nearer end, 100.
    SendMessageW(spin, UDM_SETPOS, 0, 500);
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 100);
    veto = true;
    log.clear();
    // Without the veto this would step from 100 to 99. The position stays, yet the end scroll is
    // still sent, with the unchanged value.
    click(spin, true);
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 100); // the parent refused the change
    EXPECT_EQ(log.back(), "v 8 100");
}

TEST_F(Notified, UpDownBuddiesShowThousandsUnlessTold) {
    HWND edit = control(u"Edit", 0, 1, u"");
    HWND spin = control(UPDOWN_CLASSW, UDS_AUTOBUDDY | UDS_SETBUDDYINT, 2);
    SendMessageW(spin, UDM_SETRANGE32, 0, 100000);
    SendMessageW(spin, UDM_SETPOS32, 0, 12345);
    WCHAR text[16];
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"12,345");
    // Reading works the other way round too: the separator in the buddy's text is skipped, and
    // "2,000" counts as 2000.
    SetWindowTextW(edit, u"2,000");
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 2000);
}

// A tab control with the tabs "Video", "Audio" and "Output", their parameters 40, 41 and 42.
HWND three_tabs(HWND parent) {
    HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200,
                                parent, reinterpret_cast<HMENU>(INT_PTR(7)), nullptr, nullptr);
    for (LPCWSTR name : {u"Video", u"Audio", u"Output"}) {
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(name);
        // The count is read before the insertion, so the three tabs get 40 + 0, 40 + 1 and 40 + 2.
        item.lParam = 40 + int(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
        // An index past the end appends, so 99 keeps the tabs in the order of the list.
        SendMessageW(tabs, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&item));
    }
    return tabs;
}

TEST_F(Notified, TabsAskBeforeAUserChangeAndSettersStayQuiet) {
    HWND tabs = three_tabs(parent);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    // Returns the tab selected before, 0, because the first tab inserted became the current one.
    // An index out of range returns -1 and leaves tab 1 selected.
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 1, 0), 0);
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 5, 0), -1);
    WCHAR text[8];
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    // The limit counts the terminator, so "Output" is cut to the three characters "Out".
    item.cchTextMax = 4;
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 2, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::u16string(text), u"Out");
    EXPECT_EQ(item.lParam, 42);
    RECT display{0, 0, 300, 200};
    // FALSE turns the window rectangle into the area left for the page, so its top moves down
    // below the row of tabs.
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    EXPECT_GT(display.top, 10);
    EXPECT_TRUE(log.empty());

    auto* bar = inner<QTabBar>(tabs);
    // Applies any pending layout now, so the bar has its final place before its position is
    // checked and its tabs are clicked.
    bar->parentWidget()->layout()->activate();
    EXPECT_EQ(bar->y(), 0); // at the top of the taller control, not in its middle
    const std::string changing = "notify " + std::to_string(int(TCN_SELCHANGING));
    const std::string changed = "notify " + std::to_string(int(TCN_SELCHANGE));
    // The same tab is clicked twice. Refused, it produces only the question and tab 1 stays;
    // allowed, the question is followed by the change.
    veto = true;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    veto = false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(log, (Log{changing, changing, changed}));
}

TEST_F(Notified, TabKeysAskBeforeChangingAndCtrlTabWraps) {
    HWND tabs = three_tabs(parent);
    auto* bar = inner<QTabBar>(tabs);
    const std::string changing = "notify " + std::to_string(int(TCN_SELCHANGING));
    const std::string changed = "notify " + std::to_string(int(TCN_SELCHANGE));
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool refuse;
        int selected;
        Log sent;
    };
    // Each row starts from the tab the row above left selected: 0, 1, 2, 2, then Ctrl+Tab wraps to
    // 0, Ctrl+Shift+Tab wraps back to 2, a refused key keeps 2, and Left gives 1. Reordering the
    // rows changes the expected results. With Shift held, Qt names the Tab key Backtab.
    const Case cases[] = {
        {Qt::Key_Right, Qt::NoModifier, true, 0, {changing}},
        {Qt::Key_Right, Qt::NoModifier, false, 1, {changing, changed}},
        {Qt::Key_Down, Qt::NoModifier, false, 2, {changing, changed}},
        {Qt::Key_Right, Qt::NoModifier, false, 2, {}}, // the last tab: arrows do not wrap
        {Qt::Key_Tab, Qt::ControlModifier, false, 0, {changing, changed}},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, false, 2, {changing, changed}},
        {Qt::Key_Tab, Qt::ControlModifier, true, 2, {changing}},
        {Qt::Key_Left, Qt::NoModifier, false, 1, {changing, changed}},
        {Qt::Key_Tab, Qt::NoModifier, false, 1, {}}, // without Ctrl, Tab is not the control's
    };
    SetFocus(tabs);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " selected " << c.selected);
        log.clear();
        veto = c.refuse;
        QTest::keyClick(bar, c.key, c.modifiers);
        EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), c.selected);
        EXPECT_EQ(log, c.sent);
    }
}

TEST_F(Notified, UpDownHeldArrowRepeatsOnItsTimerUntilReleased) {
    HWND spin = control(UPDOWN_CLASSW, 0, 3);
    SendMessageW(spin, UDM_SETRANGE32, 0, 100);
    SendMessageW(spin, UDM_SETPOS32, 0, 10);
    auto position = [&] { return int(SendMessageW(spin, UDM_GETPOS32, 0, 0)); };
    QWidget* widget = inner<QWidget>(spin);
    log.clear();
    // The press makes the first step at once, from 10 to 11, before any timer tick.
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(5, 2));
    EXPECT_EQ(position(), 11);
    // The ticks arrive only while messages are dispatched, so the loop runs with the button still
    // down until two more steps have been made.
    run_modal_loop([&] { return position() >= 13; });
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(5, 2));
    const std::string delta = "notify " + std::to_string(int(UDN_DELTAPOS));
    // Each step logs its question and a code 4 scroll; "101" is position 10 with step 1. The end
    // scroll, code 8, comes once, on release, and not after each step.
    EXPECT_EQ(log, (Log{delta + " 101", "v 4 11", delta + " 111", "v 4 12", delta + " 121",
                        "v 4 13", "v 8 13"}));
    SendMessageW(spin, WM_TIMER, 1, 0); // a tick that was already queued: released, no step
    EXPECT_EQ(position(), 13);
}

TEST_F(Notified, TooltipsAskTheToolsWindowForCallbackTexts) {
    HWND button = control(u"Button", BS_PUSHBUTTON, 1, u"Play");
    HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(tips, nullptr);
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // TTF_IDISHWND makes uId a window handle, so the tool is the whole button and needs no
    // rectangle.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = parent;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    // Stands for a text that is not known yet: it is asked for with TTN_GETDISPINFOW, sent to the
    // window in tool.hwnd, when the tip is about to show.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ASSERT_TRUE(SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
    TOOLINFOW area{};
    area.cbSize = sizeof(area);
    area.hwnd = parent;
    area.uId = 9;
    // The second tool is a rectangle in the parent's client area with a fixed text, so showing it
    // needs no request.
    area.rect = RECT{200, 200, 260, 240};
    area.lpszText = const_cast<LPWSTR>(u"Corner");
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 2);

    UINT_PTR asked_for = 0;
    // This replaces the logging handler from SetUp, so log stays unused here and only text
    // requests are answered.
    handler = [&](HWND, UINT msg, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
        if (msg != WM_NOTIFY || reinterpret_cast<NMHDR*>(lparam)->code != UINT(TTN_GETDISPINFOW))
            return std::nullopt;
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lparam);
        asked_for = info->hdr.idFrom;
        // The text is built from the id of the button the request names, which shows that the
        // right tool was passed on. The single digit works for ids 0 to 9.
        std::u16string text =
            u"Control " + std::u16string(1, u'0' + GetDlgCtrlID(reinterpret_cast<HWND>(asked_for)));
        text.copy(reinterpret_cast<char16_t*>(info->szText), text.size());
        return 0;
    };
    // Sends the tooltip event directly and does not wait for the mouse to rest. sendEvent returns
    // after the event is handled, so the text shown can be read at once.
    auto hover = [](QWidget* widget, QPoint at) {
        QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QCoreApplication::sendEvent(widget, &event);
        return QToolTip::text();
    };
    EXPECT_EQ(hover(inner<QWidget>(button), QPoint(5, 5)), QString("Control 1"));
    EXPECT_EQ(asked_for, reinterpret_cast<UINT_PTR>(button));
    // The point (210, 210) lies inside the tool's rectangle, which runs from (200, 200) to (260,
    // 240).
    EXPECT_EQ(hover(widget_of(parent), QPoint(210, 210)), QString("Corner"));
    SendMessageW(tips, TTM_ACTIVATE, FALSE, 0);
    // Cleared first, because it still holds the button from the earlier hover and would hide a
    // missing request.
    asked_for = 0;
    hover(inner<QWidget>(button), QPoint(5, 5));
    EXPECT_EQ(asked_for, 0u); // inactive tips ask nobody
}

} // namespace
} // namespace velm::ui::testing

// Dialogs from templates: dialog units, items by id, keyboard navigation, and modal dialogs
// driven through the modal hook (owner disabled, timers delivered, EndDialog's value).
#include "gui_fixture.h"

#include "resources/resource.h"
#include "velm/ui/modal_hook.h"
#include "velm/ui/surface.h"

#include <QImage>
#include <QWidget>

#include <cmath>
#include <map>

namespace velm::ui::testing {
namespace {

// Records what the dialog procedure got; `on_command` and `on_timer` may end the dialog.
struct DialogLog {
    std::vector<UINT> commands;
    // The control that WM_INITDIALOG names in its wParam as the one about to get the default
    // focus.
    HWND init_focus = nullptr;
    LPARAM init_param = 0;
    std::function<void(HWND, WORD)> on_command;
    std::function<void(HWND)> on_timer;
    HBRUSH background = nullptr; // the answer to WM_CTLCOLORDLG
};

// Null until WM_INITDIALOG has stored the pointer, which callers have to check.
DialogLog* log_of(HWND dialog) {
    return reinterpret_cast<DialogLog*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

INT_PTR CALLBACK logging_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_INITDIALOG) {
        auto* log = reinterpret_cast<DialogLog*>(lparam);
        // Stored before anything else so that later messages find the log. Messages sent ahead of
        // WM_INITDIALOG, such as WM_SETFONT, see a null pointer and are left to the default
        // handling.
        SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
        log->init_focus = reinterpret_cast<HWND>(wparam);
        log->init_param = lparam;
        // TRUE accepts the default focus; FALSE would mean the procedure had set the focus itself.
        return TRUE;
    }
    auto* log = log_of(hwnd);
    if (!log)
        return FALSE;
    if (msg == WM_COMMAND) {
        // The low word is the control or command id; the notification code in the high word is not
        // recorded.
        log->commands.push_back(LOWORD(wparam));
        if (log->on_command)
            log->on_command(hwnd, LOWORD(wparam));
        return TRUE;
    }
    // For this message the brush is the return value itself, not a TRUE with a separate result. A
    // null brush therefore equals FALSE and gives the dialog's default background.
    if (msg == WM_CTLCOLORDLG)
        return reinterpret_cast<INT_PTR>(log->background);
    if (msg == WM_TIMER && log->on_timer) {
        log->on_timer(hwnd);
        return TRUE;
    }
    return FALSE;
}

// Counts WM_CREATE in the custom class, which shows whether the dialog really made its custom
// item. SetUp resets it for each test.
int custom_created = 0;

LRESULT CALLBACK custom_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_CREATE)
        ++custom_created;
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// A key as the message path gets it from the keyboard: key down, then its character.
void press_key(UINT vk, WCHAR ch = 0) {
    MSG down{GetFocus(), WM_KEYDOWN, vk, 1, 0, {}};
    process_message(down);
    // The focus is read again for the character, since the key down may have moved it, as Tab
    // does. A key without a character, such as an arrow, leaves ch at 0 and sends no WM_CHAR.
    if (ch) {
        MSG typed{GetFocus(), WM_CHAR, ch, 1, 0, {}};
        process_message(typed);
    }
}

class Dialogs : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = custom_proc;
        wc.lpszClassName = u"VelmTestCustom";
        // Has to happen before a dialog is created: an item of an unregistered class makes the
        // whole creation fail unless the template has DS_NOFAILCREATE.
        RegisterClassExW(&wc);
        // Static texts need their class; a plain one stands in where the layer has none.
        WNDCLASSEXW found{};
        if (!GetClassInfoExW(nullptr, u"Static", &found)) {
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"Static";
            own_static = RegisterClassExW(&wc) != 0;
        }
        custom_created = 0;
        owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {20, 20, 620, 520});
    }
    void TearDown() override {
        // The hook goes first because it may hold references to the finished test's locals. The
        // classes go last, since a class cannot be unregistered while it still has windows.
        set_modal_hook({});
        GuiTest::TearDown();
        UnregisterClassW(u"VelmTestCustom", nullptr);
        if (own_static)
            UnregisterClassW(u"Static", nullptr);
    }

    // The caller destroys the dialog. The log is handed over as the init parameter and belongs to
    // the fixture, so it outlives the dialog.
    HWND modeless() {
        HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_SETTINGS), owner,
                                         logging_proc, reinterpret_cast<LPARAM>(&log));
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    INT_PTR modal(std::function<void(HWND)> drive) {
        // Must be set before DialogBoxParamW, which does not return until the dialog has ended.
        // The hook stays in place afterwards until it is replaced or cleared.
        set_modal_hook(std::move(drive));
        return DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_SETTINGS), owner, logging_proc,
                               reinterpret_cast<LPARAM>(&log));
    }

    RECT item_rect(HWND dialog, int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        // Treats the RECT as two points and maps both from screen to the dialog's client
        // coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HWND owner{};
    DialogLog log;
    bool own_static = false;
};

TEST_F(Dialogs, DialogUnitsComeFromTheDialogsFont) {
    HWND dialog = modeless();
    // Base units as Windows takes them from the font: the average width of the 52 letters,
    // rounded, and the font's height.
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    SIZE letters{};
    GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52,
                          &letters);
    // Rounds the average to the nearest pixel in integers: a width of 338 gives 338 / 26 = 13,
    // then (13 + 1) / 2 = 7, where the exact average is 6.5.
    const int x = (letters.cx / 26 + 1) / 2, y = letters.cy;
    // Four horizontal units make one base width and eight vertical units one base height. With x =
    // 7, 60 units are 105 pixels and 7 units are 12.25, rounded to 12.
    auto across = [&](int dlu) { return LONG(std::lround(dlu * x / 4.0)); };
    auto down = [&](int dlu) { return LONG(std::lround(dlu * y / 8.0)); };
    for (RECT dlu : {RECT{0, 0, 208, 238}, RECT{7, 7, 60, 10}, RECT{-4, -8, 1, 1}}) {
        RECT r = dlu;
        ASSERT_TRUE(MapDialogRect(dialog, &r));
        EXPECT_EQ(std::tuple(r.left, r.top, r.right, r.bottom),
                  std::tuple(across(dlu.left), down(dlu.top), across(dlu.right), down(dlu.bottom)));
    }
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(std::pair(client.right, client.bottom), std::pair(across(208), down(238)));
    RECT logging = item_rect(dialog, IDC_LOGGING); // 7, 7, 60 x 10
    // Position and size are rounded separately and then added. With y = 13, down(7) + down(10) is
    // 11 + 16 = 27, while down(17) would be 28.
    EXPECT_EQ(std::tuple(logging.left, logging.top, logging.right, logging.bottom),
              std::tuple(across(7), down(7), across(7) + across(60), down(7) + down(10)));
    // So the label sized for its text on Windows holds it here too.
    SIZE label{};
    GetTextExtentPoint32W(dc, u"Log output type:", 16, &label);
    RECT room = item_rect(dialog, IDC_LABEL);
    EXPECT_LE(label.cx, room.right - room.left);
    DeleteDC(dc);
    DestroyWindow(dialog);

    // Without a font, the controls' default font's units, which GetDialogBaseUnits gives.
    alignas(4)
        const WORD plain[] = {LOWORD(WS_POPUP), HIWORD(WS_POPUP), 0, 0, 0, 0, 0, 40, 20, 0, 0, 0};
    // This template's style lacks DS_SETFONT, so it names no font and the dialog has to fall back
    // to the default one.
    HWND unfonted = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(plain),
                                               owner, logging_proc, reinterpret_cast<LPARAM>(&log));
    ASSERT_NE(unfonted, nullptr);
    // A rectangle of 4 by 8 units maps to exactly one base width and one base height, which are
    // the low and high words of GetDialogBaseUnits.
    RECT base{0, 0, 4, 8};
    MapDialogRect(unfonted, &base);
    EXPECT_EQ(MAKELONG(base.right, base.bottom), GetDialogBaseUnits());
    DestroyWindow(unfonted);
}

TEST_F(Dialogs, BackgroundIsTheBrushTheDialogAnswersForItself) {
    // The colour most of the dialog's painted pixels have.
    auto background = [](HWND dialog) {
        QImage shown = widget_of(dialog)->grab().toImage();
        std::map<QRgb, int> counts;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                ++counts[shown.pixel(x, y)];
        // Relies on the background covering more pixels than any other single colour, and on the
        // image not being empty.
        return std::ranges::max_element(counts, {}, [](const auto& c) { return c.second; })->first;
    };
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    // A null brush has to give the system's dialog face colour, and the red one has to replace it.
    for (auto [answer, painted] :
         {std::pair{HBRUSH(nullptr), qRgb(GetRValue(face), GetGValue(face), GetBValue(face))},
          std::pair{red, qRgb(255, 0, 0)}}) {
        log.background = answer;
        HWND dialog = modeless();
        ShowWindow(dialog, SW_SHOW);
        EXPECT_EQ(background(dialog), painted);
        DestroyWindow(dialog);
    }
    // Deleted after the loop, because the second dialog still paints with it.
    DeleteObject(red);
}

TEST_F(Dialogs, ItemsFromTheTemplateIncludingCustomClasses) {
    HWND dialog = modeless();
    EXPECT_EQ(log.init_param, reinterpret_cast<LPARAM>(&log));
    EXPECT_EQ(log.init_focus, GetDlgItem(dialog, IDC_LOGGING)); // the first tab stop
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_LOGGING));
    // The template holds one item of the custom class, and it must have been created through that
    // class's own procedure.
    EXPECT_EQ(custom_created, 1);
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, IDC_CUSTOM)), IDC_CUSTOM);
    WCHAR text[64];
    EXPECT_EQ(GetDlgItemTextW(dialog, IDC_LABEL, text, 64), 16u);
    EXPECT_EQ(std::u16string(text), u"Log output type:");
    GetWindowTextW(dialog, text, 64);
    EXPECT_EQ(std::u16string(text), u"Velmora Driver Manager");
    // The low word is the default button's id and the high word the flag that there is one.
    EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELONG(1000, DC_HASDEFID));

    CheckRadioButton(dialog, IDC_RADIO_A, IDC_RADIO_C, IDC_RADIO_B);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_RADIO_A), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_RADIO_B), UINT(BST_CHECKED));
    EXPECT_TRUE(log.commands.empty()); // setters notify nobody

    struct Number {
        const char16_t* text;
        BOOL is_signed;
        UINT value;
        BOOL translated;
    };
    // Covers blanks around a number, a minus sign where unsigned is asked for, trailing letters
    // and empty text. The limits are 4294967295, the largest unsigned value, and 2147483648, one
    // more than the largest signed value. A failed conversion gives 0.
    const Number numbers[] = {
        {u"42", FALSE, 42, TRUE},         {u" -7 ", TRUE, UINT(-7), TRUE},
        {u"-7", FALSE, 0, FALSE},         {u"12a", FALSE, 0, FALSE},
        {u"", FALSE, 0, FALSE},           {u"4294967295", FALSE, 4294967295u, TRUE},
        {u"4294967296", FALSE, 0, FALSE}, {u"2147483648", TRUE, 0, FALSE},
    };
    for (const auto& n : numbers) {
        SetDlgItemTextW(dialog, IDC_SIZE, n.text);
        // Starts as the opposite of the expected flag, so the check fails if the call leaves it
        // untouched.
        BOOL translated = !n.translated;
        EXPECT_EQ(GetDlgItemInt(dialog, IDC_SIZE, &translated, n.is_signed), n.value)
            << std::string(n.text, n.text + std::char_traits<char16_t>::length(n.text));
        EXPECT_EQ(translated, n.translated);
    }
    // With the signed flag the same 32 bits are written as "-12" and not as a large positive
    // number.
    SetDlgItemInt(dialog, IDC_SIZE, UINT(-12), TRUE);
    GetDlgItemTextW(dialog, IDC_SIZE, text, 64);
    EXPECT_EQ(std::u16string(text), u"-12");
    DestroyWindow(dialog);
}

TEST_F(Dialogs, KeyboardWalksTabStopsAndRadioGroups) {
    HWND dialog = modeless();
    // A modeless dialog has no message loop of its own, so its keyboard navigation works only if
    // the messages are passed to IsDialogMessageW first.
    GuiThread::current()->pre_translate = [dialog](MSG& msg) {
        return IsDialogMessageW(dialog, &msg) != 0;
    };
    auto id_of_focus = [] { return GetDlgCtrlID(GetFocus()); };
    std::vector<int> walk;
    // Eight Tabs give nine entries, because the Down key on radio button A adds one. The focus
    // starts on IDC_LOGGING, returns there with the seventh Tab and reaches IDC_OUTPUT again with
    // the eighth.
    for (int i = 0; i < 8; ++i) {
        press_key(VK_TAB, u'\t');
        walk.push_back(id_of_focus());
        if (id_of_focus() == IDC_RADIO_A) {
            press_key(VK_DOWN); // moves to B and checks it
            walk.push_back(id_of_focus());
        }
    }
    EXPECT_EQ(walk, (std::vector<int>{IDC_OUTPUT, IDC_SIZE, IDC_RADIO_A, IDC_RADIO_B, IDC_CUSTOM,
                                      1000, IDCANCEL, IDC_LOGGING, IDC_OUTPUT}));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_RADIO_B), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_RADIO_A), 0u);
    EXPECT_EQ(log.commands, std::vector<UINT>{IDC_RADIO_B}); // the click's BN_CLICKED

    // Tab back into the group lands on its checked button.
    SetFocus(GetDlgItem(dialog, IDC_SIZE));
    // The earlier walk entered the group at A while none was checked; now B is checked and takes
    // A's place as the tab stop.
    press_key(VK_TAB, u'\t');
    EXPECT_EQ(id_of_focus(), IDC_RADIO_B);

    // Enter: the focused push button, else the default one; Esc: IDCANCEL.
    log.commands.clear();
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    press_key(VK_RETURN, u'\r');
    SetFocus(GetDlgItem(dialog, IDC_SIZE));
    press_key(VK_RETURN, u'\r');
    press_key(VK_ESCAPE, 0x1B);
    EnableWindow(GetDlgItem(dialog, 1000), FALSE);
    press_key(VK_RETURN, u'\r'); // a disabled default button is not pressed
    // The four presses of Enter and one of Esc leave three commands: Cancel by focus, 1000 as the
    // default and Cancel by Esc. The last Enter adds none.
    EXPECT_EQ(log.commands, (std::vector<UINT>{IDCANCEL, 1000, IDCANCEL}));
    // Cleared before the dialog goes, since the lambda holds its handle.
    GuiThread::current()->pre_translate = nullptr;
    DestroyWindow(dialog);
}

TEST_F(Dialogs, ModalDialogDisablesOwnerAndDeliversTimersUntilEndDialog) {
    bool owner_enabled_inside = true;
    int timer_ticks = 0;
    // The second tick ends the dialog, so the timer must repeat inside the modal loop; if ticks
    // did not arrive, DialogBoxParamW would not return.
    log.on_timer = [&](HWND dialog) {
        if (++timer_ticks == 2)
            EndDialog(dialog, 42);
    };
    HWND seen = nullptr;
    // Runs while DialogBoxParamW is still blocking, the one time at which the disabled owner can
    // be observed.
    INT_PTR result = modal([&](HWND dialog) {
        seen = dialog;
        owner_enabled_inside = IsWindowEnabled(owner);
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
        SetTimer(dialog, 7, 1, nullptr);
    });
    EXPECT_EQ(result, 42);
    EXPECT_FALSE(owner_enabled_inside);
    EXPECT_EQ(timer_ticks, 2);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The modal call destroys its dialog itself before it returns, unlike the modeless case.
    EXPECT_FALSE(IsWindow(seen));
}

TEST_F(Dialogs, ModalKeysEndTheDialogThroughItsProcedure) {
    // Ends the dialog with the command's id, so the modal result tells which button the key
    // reached.
    log.on_command = [](HWND dialog, WORD id) {
        if (id == IDOK || id == IDCANCEL || id == 1000)
            EndDialog(dialog, id);
    };
    struct Case {
        UINT vk;
        WCHAR ch;
        INT_PTR result;
    };
    for (auto c : {Case{VK_ESCAPE, 0x1B, IDCANCEL}, Case{VK_RETURN, u'\r', 1000}}) {
        EXPECT_EQ(modal([&](HWND) { press_key(c.vk, c.ch); }), c.result);
    }
    // WM_CLOSE asks for IDCANCEL through a posted command.
    EXPECT_EQ(modal([](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); }), IDCANCEL);
    set_modal_hook({});
    // No template has this id, so the call fails with -1 before a dialog exists. That is why a
    // null init parameter does no harm to the procedure, which would otherwise dereference it.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), owner, logging_proc, 0), -1);
}

} // namespace
} // namespace velm::ui::testing

// Controls: setters notify nobody, user input notifies the parent in the Windows order, keys go
// through the window procedure (a subclass can drop them).
#include "gui_fixture.h"

#include "commctrl.h"
#include "velm/ui/surface.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <thread>

namespace velm::ui::testing {
namespace {

class Controls : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        parent = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 400, 300});
    }

    HWND control(LPCWSTR cls, DWORD style, int id, LPCWSTR text = u"") {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10 + 30 * id, 150,
                               24, parent, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    }

    template <class W> W* inner(HWND hwnd) { return widget_of(hwnd)->findChild<W*>(); }

    // The parent's WM_COMMAND (id, code) and scroll codes since the last call.
    std::vector<std::pair<int, int>> notifications() {
        std::vector<std::pair<int, int>> out;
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

TEST_F(Controls, ButtonsToggleBeforeTheyNotifyAndSettersStayQuiet) {
    HWND check = control(u"Button", BS_AUTOCHECKBOX, 1, u"Auto");
    HWND manual = control(u"Button", BS_CHECKBOX, 2, u"Manual");
    HWND r1 = control(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 3);
    HWND r2 = control(u"Button", BS_AUTORADIOBUTTON, 4);
    HWND r3 = control(u"Button", BS_AUTORADIOBUTTON, 5);
    HWND other_group = control(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 6);
    LRESULT state_at_notify = -1;
    handler = [&](HWND, UINT msg, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
        if (msg == WM_COMMAND && LOWORD(wparam) == 1)
            state_at_notify = SendMessageW(reinterpret_cast<HWND>(lparam), BM_GETCHECK, 0, 0);
        return std::nullopt;
    };
    take({});

    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    CheckDlgButton(parent, 3, BST_CHECKED);
    SendMessageW(other_group, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ(IsDlgButtonChecked(parent, 1), UINT(BST_CHECKED));

    QTest::mouseClick(inner<QAbstractButton>(check), Qt::LeftButton, {}, QPoint(6, 12));
    EXPECT_EQ(state_at_notify, BST_UNCHECKED); // toggled, then BN_CLICKED
    QTest::mouseClick(inner<QAbstractButton>(manual), Qt::LeftButton, {}, QPoint(6, 12));
    EXPECT_EQ(SendMessageW(manual, BM_GETCHECK, 0, 0), BST_UNCHECKED); // its owner decides
    QTest::mouseClick(inner<QAbstractButton>(r2), Qt::LeftButton, {}, QPoint(6, 12));
    EXPECT_EQ(notifications(), (Got{{1, BN_CLICKED}, {2, BN_CLICKED}, {4, BN_CLICKED}}));
    EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(r3, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(other_group, BM_GETCHECK, 0, 0), BST_CHECKED);
}

LRESULT CALLBACK drop_x(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_CHAR && wparam == 'x')
        return 0;
    return CallWindowProcW(old, hwnd, msg, wparam, lparam);
}

TEST_F(Controls, EditsNotifyForTypingAndWmSetTextAndKeysPassTheSubclass) {
    HWND edit = control(u"Edit", ES_AUTOHSCROLL, 1);
    take({});
    SetWindowTextW(edit, u"hello");
    EXPECT_EQ(notifications(), (Got{{1, EN_CHANGE}}));
    SendMessageW(edit, EM_SETSEL, 1, 3);
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(std::pair(start, end), std::pair(DWORD(1), DWORD(3)));
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    EXPECT_TRUE(inner<QLineEdit>(edit)->isReadOnly());
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);

    auto old = SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&drop_x));
    SetWindowLongPtrW(edit, GWLP_USERDATA, old);
    QTest::keyClicks(inner<QLineEdit>(edit), "axb");
    WCHAR text[16];
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"ab"); // "hello" was selected and replaced
    EXPECT_EQ(notifications(), (Got{{1, EN_CHANGE}, {1, EN_CHANGE}}));
}

TEST_F(Controls, ComboSelectionFromCodeOrAnotherThreadIsQuietAndFromTheUserNotifies) {
    HWND combo = control(u"ComboBox", CBS_DROPDOWNLIST, 1);
    for (LPCWSTR item : {u"one", u"two", u"three"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    take({});
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 7, 0), CB_ERR);
    handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_APP)
            PostQuitMessage(0);
        return std::nullopt;
    };
    std::thread worker([&] {
        SendMessageW(combo, CB_SETCURSEL, 2, 0);
        PostMessageW(parent, WM_APP, 0, 0);
    });
    gui->run();
    worker.join();
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    WCHAR text[16];
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_EQ(std::u16string(text), u"three");
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(text)), CB_ERR);

    QTest::keyClick(inner<QComboBox>(combo), Qt::Key_Up);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(notifications(), (Got{{1, CBN_SELCHANGE}}));
}

TEST_F(Controls, TrackbarSettersAreQuietAndStepsScrollThenEndTrack) {
    HWND bar = control(TRACKBAR_CLASSW, 0, 1);
    take({});
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessageW(bar, TBM_SETPOS, TRUE, 5);
    SendMessageW(bar, TBM_SETTICFREQ, 2, 0);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 5);
    EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0), 10);
    EXPECT_TRUE(notifications().empty());

    QTest::keyClick(inner<QSlider>(bar), Qt::Key_Right);
    QCoreApplication::processEvents();
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 6);
    EXPECT_EQ(notifications(), (Got{{-1, TB_LINEDOWN * 1000}, {-1, TB_ENDTRACK * 1000}}));
}

} // namespace
} // namespace velm::ui::testing

// The converter panel and its numeric edit: what typing reaches an edit, the text forms of the
// fourteen values, and what the panel and an edit's focus loss tell their owners.
#include "panel_fixture.h"

#include "velm/ui/surface.h"

#include <QLineEdit>
#include <QtTest/QTest>

#include <functional>

namespace velmora::testing {
namespace {

// QTest sends keys to a widget, so this finds the line edit inside the one that stands for the
// window handle. It gives null if there is none.
QLineEdit* LineOf(HWND edit) {
    return velm::ui::widget_of(edit)->findChild<QLineEdit*>();
}

// Keys typed into an edit as the user would, after placing the selection.
void TypeInto(HWND edit, int selStart, int selEnd, const char16_t* typed) {
    const QString keys = QString::fromUtf16(typed);
    ::SendMessageW(edit, EM_SETSEL, WPARAM(selStart), LPARAM(selEnd));
    for (QChar c : keys) {
        // Backspace has no printable character to type and goes in as a key of its own.
        if (c == u'\b')
            QTest::keyClick(LineOf(edit), Qt::Key_Backspace);
        else
            QTest::keyClick(LineOf(edit), c.toLatin1());
    }
    // Lets queued events run before the caller reads the text.
    QCoreApplication::processEvents();
}

// Holds one created converter panel. The creation notices are dropped in SetUp, so a test sees
// only what it causes itself.
class ConverterPanel : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        ASSERT_TRUE(csc.Create(owner_wnd));
        notifications();
    }
    void TearDown() override {
        csc.DestroyWindow();
        PanelTest::TearDown();
    }
    HWND item(int id) const { return ::GetDlgItem(csc.m_hWnd, id); }
    CString item_text(int id) { return text(csc, id); }

    CColorSpaceDlg csc;
};

// A minus is taken only when the insertion starts at position 0, so selecting all of "12" and
// typing it leaves "-", while selecting just the 2 changes nothing. Digits, dots and Backspace
// pass, and dots are not limited to one.
TEST_F(ConverterPanel, TypedCharactersAreFilteredToANumber) {
    struct Case {
        const char16_t* before;
        int sel_start, sel_end;
        const char16_t* typed;
        const char16_t* after;
    } cases[] = {
        {u"", 0, 0, u"12.5", u"12.5"},
        {u"12", 2, 2, u"-", u"12"},  // not after a digit
        {u"12", 0, 0, u"-", u"-12"}, // first
        {u"", 0, 0, u"-3", u"-3"},
        {u"12", 0, 2, u"-", u"-"}, // the selection from 0 is replaced
        {u"12", 1, 2, u"-", u"12"},
        {u"12", 2, 2, u"a+,e ", u"12"},
        {u"1.2", 3, 3, u".", u"1.2."}, // dots are not counted
        {u"123", 3, 3, u"\b", u"12"},
    };
    HWND edit = item(IDC_CSC_Y1);
    for (const auto& c : cases) {
        ::SetWindowTextW(edit, c.before);
        // The starting text was set directly, not typed, so each case is independent of the one
        // before.
        TypeInto(edit, c.sel_start, c.sel_end, c.typed);
        EXPECT_EQ(item_text(IDC_CSC_Y1), CString(c.after))
            << "typed " << QString::fromUtf16(c.typed).toStdString() << " into "
            << QString::fromUtf16(c.before).toStdString();
    }
    // Every edit of the panel filters.
    for (int id = IDC_CSC_YOFF; id <= IDC_CSC_BMAX; ++id) {
        ::SetWindowTextW(item(id), u"");
        // The refused x and the accepted 7 together show that a filter is present and that it does
        // not block everything. The loop depends on the edits having consecutive ids.
        TypeInto(item(id), 0, 0, u"x7");
        EXPECT_EQ(item_text(id), CString(u"7")) << id;
    }
}

// Offsets and limits show as whole numbers, coefficients with four decimals. A limit is cut to a
// byte before it is shown, so 300 becomes 300 - 256 = 44.
TEST_F(ConverterPanel, ValuesShowInTheirTextForms) {
    struct Case {
        const char* what;
        std::function<void()> set;
        int id;
        const char16_t* shown;
    } cases[] = {
        {"offset", [&] { csc.SetCrOff(512); }, IDC_CSC_CROFF, u"512"},
        {"coefficient", [&] { csc.SetY1(1.164); }, IDC_CSC_Y1, u"1.1640"},
        {"negative coefficient", [&] { csc.SetG2(-0.5); }, IDC_CSC_G2, u"-0.5000"},
        {"limit", [&] { csc.SetBMin(16); }, IDC_CSC_BMIN, u"16"},
        {"limit beyond a byte", [&] { csc.SetRMax(300); }, IDC_CSC_RMAX, u"44"},
    };
    for (const auto& c : cases) {
        c.set();
        EXPECT_EQ(item_text(c.id), CString(c.shown)) << c.what;
    }
    // Setting values from code notifies nobody.
    EXPECT_TRUE(notifications().empty());
}

TEST_F(ConverterPanel, GettersReadTheEditsAsTheyStand) {
    ::SetDlgItemTextW(csc.m_hWnd, IDC_CSC_R1, u"1.5xyz");
    ::SetDlgItemTextW(csc.m_hWnd, IDC_CSC_B1, u"junk");
    ::SetDlgItemTextW(csc.m_hWnd, IDC_CSC_YOFF, u"7a");
    ::SetDlgItemTextW(csc.m_hWnd, IDC_CSC_GMAX, u"300");
    // A coefficient takes the leading number and ignores what follows it; text without a number
    // gives 0.
    EXPECT_DOUBLE_EQ(csc.GetR1(), 1.5);
    EXPECT_DOUBLE_EQ(csc.GetB1(), 0.0);
    // Whole numbers are read more strictly: "7a" gives 0, not 7.
    EXPECT_EQ(csc.GetYOff(), 0u);
    EXPECT_EQ(csc.GetGMax(), 300u); // narrowing is the main window's business

    // Without a window there is no edit to hold a value, so the setter has no effect and the
    // getters give 0.
    CColorSpaceDlg unmade;
    unmade.SetY1(2.0);
    EXPECT_EQ(unmade.GetY1(), 0.0);
    EXPECT_EQ(unmade.GetBMax(), 0u);
}

// The order matters: the first case shows the panel and the last closes it. Both send the same
// refresh code, while Enter and Escape in between send nothing and leave it open.
TEST_F(ConverterPanel, ButtonsAndVisibilityNotifyTheOwner) {
    const std::vector<Notification> refresh{{IDD_COLOR_SPACE, PN_CSC_REFRESH}};
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<Notification> want;
    } cases[] = {
        {"shown", [&] { csc.ShowWindow(SW_SHOW); }, refresh},
        {"Apply",
         [&] { ::SendMessageW(item(IDC_CSC_APPLY), BM_CLICK, 0, 0); },
         {{IDD_COLOR_SPACE, PN_CSC_APPLY}}},
        {"Default",
         [&] { ::SendMessageW(item(IDC_CSC_DEFAULT), BM_CLICK, 0, 0); },
         {{IDD_COLOR_SPACE, PN_CSC_DEFAULTS}}},
        {"Enter in an edit",
         [&] { QTest::keyClick(LineOf(item(IDC_CSC_Y1)), Qt::Key_Return); },
         {}},
        {"Escape", [&] { csc.SendMessage(WM_COMMAND, IDCANCEL); }, {}},
        {"closed", [&] { csc.SendMessage(WM_CLOSE); }, refresh},
    };
    for (const auto& c : cases) {
        c.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(notifications(), c.want) << c.what;
    }
    // Closing only hides the window.
    EXPECT_FALSE(csc.IsWindowVisible());
    EXPECT_FALSE(csc.m_bVisible);
}

TEST_F(ConverterPanel, ThePictureFillsThePanelUnderTheEdits) {
    HWND picture = ::GetWindow(csc.m_hWnd, GW_CHILD);
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(::SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    // A disabled child takes no mouse input, so the picture cannot catch clicks.
    EXPECT_FALSE(::IsWindowEnabled(picture));
    CRect client, shown;
    csc.GetClientRect(&client);
    ::GetClientRect(picture, &shown);
    EXPECT_EQ(shown.Size(), client.Size());
}

// A converter panel that records what its message map gets from the Y1 edit.
class RecordingConverter : public CColorSpaceDlg {
public:
    std::vector<WORD> codes;

protected:
    // Both possible codes have a handler, so the test can tell a replaced notification from one
    // that came in addition.
    void OnLost() { codes.push_back(EN_KILLFOCUS); }
    void OnCodeZero() { codes.push_back(0); }
    DECLARE_MESSAGE_MAP()
};

// Chains to CColorSpaceDlg, so everything else is handled as in the real panel.
BEGIN_MESSAGE_MAP(RecordingConverter, CColorSpaceDlg)
ON_EN_KILLFOCUS(IDC_CSC_Y1, OnLost)
ON_CONTROL(0, IDC_CSC_Y1, OnCodeZero)
END_MESSAGE_MAP()

// An edit's focus loss reaches its parent as code 0 in place of the edit-lost-focus
// notification; leaving an edit applies nothing.
TEST_F(ConverterPanel, LeavingAnEditSendsCodeZeroInsteadOfTheFocusLoss) {
    RecordingConverter panel;
    ASSERT_TRUE(panel.Create(owner_wnd));
    panel.ShowWindow(SW_SHOW);
    ::SetActiveWindow(panel.m_hWnd);
    // Drops the refresh sent on showing, which would otherwise look like an effect of leaving the
    // edit.
    notifications();
    HWND y1 = ::GetDlgItem(panel.m_hWnd, IDC_CSC_Y1);
    ::SetFocus(y1);
    // Leaves a changed value behind, so that there is something that could have been applied.
    TypeInto(y1, 0, 0, u"2");
    ::SetFocus(::GetDlgItem(panel.m_hWnd, IDC_CSC_R1));
    QCoreApplication::processEvents();
    // Exactly one entry: the zero arrived once and EN_KILLFOCUS not at all.
    EXPECT_EQ(panel.codes, std::vector<WORD>{0});
    EXPECT_TRUE(notifications().empty());
    // The fixture's TearDown destroys only its own panel.
    panel.DestroyWindow();
}

} // namespace
} // namespace velmora::testing

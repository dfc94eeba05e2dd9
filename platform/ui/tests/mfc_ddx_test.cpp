// Dialog data exchange through the control wrappers, and CString's editing and formatting.
#include "gui_fixture.h"
#include "mfc_print.h"
#include "velm/ui/dialog_service.h"

#include <afxwin.h>

namespace velm::ui::testing {
namespace {

// The three radio ids must stay consecutive and in order, because the exchange treats them as one
// group starting at kRadio1. The id also sets a control's vertical position in add().
enum { kEdit = 1, kCheck, kCombo, kRadio1, kRadio2, kRadio3, kAfterGroup, kText, kCount, kGain };

// One member per kind of exchange. UpdateData runs the same function both ways: FALSE fills the
// controls from the members, TRUE reads them back.
class Form : public CWnd {
public:
    int number = 0;
    CString name;
    int checked = 0;
    // -1 stands for no selection, here and for radio.
    int selection = -1;
    int radio = -1;
    UINT count = 0;
    double gain = 0;
    CComboBox combo;

    void DoDataExchange(CDataExchange* pDX) override {
        // This comes before the index exchange so that the combo object is already attached to its
        // control. Later exchanges find it attached.
        DDX_Control(pDX, kCombo, combo);
        DDX_Text(pDX, kText, name);
        DDX_Check(pDX, kCheck, checked);
        DDX_CBIndex(pDX, kCombo, selection);
        DDX_Radio(pDX, kRadio1, radio);
        // The number fields come last. When one is refused the exchange stops there, with the
        // fields before it already stored.
        DDX_Text(pDX, kEdit, number);
        DDX_Text(pDX, kCount, count);
        DDX_Text(pDX, kGain, gain);
    }
};

class Ddx : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(form.CreateEx(0, nullptr, u"form", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CRect(0, 0, 300, 300), nullptr, 0));
        add(u"Edit", 0, kEdit);
        add(u"Button", BS_AUTOCHECKBOX, kCheck);
        add(u"ComboBox", CBS_DROPDOWNLIST, kCombo);
        add(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, kRadio1);
        add(u"Button", BS_AUTORADIOBUTTON, kRadio2);
        add(u"Button", BS_AUTORADIOBUTTON, kRadio3);
        // The second WS_GROUP closes the group begun at kRadio1. Without it this button would
        // count as a fourth choice.
        add(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, kAfterGroup);
        add(u"Edit", 0, kText);
        add(u"Edit", 0, kCount);
        add(u"Edit", 0, kGain);
        set_dialog_service(boxes);
    }
    void TearDown() override {
        set_dialog_service(nullptr);
        form.DestroyWindow();
        AfxDeleteTempMaps();
        GuiTest::TearDown();
    }
    void add(LPCWSTR cls, DWORD style, int id) {
        // For a child window the menu argument carries the control id, hence the cast.
        CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, 25 * id, 120, 22,
                        form.m_hWnd, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    }
    Form form;
    // The test keeps its own reference so it can read the prompts recorded by the service.
    std::shared_ptr<velm::ui::RecordingDialogService> boxes =
        std::make_shared<velm::ui::RecordingDialogService>();
};

TEST_F(Ddx, MembersGoToControlsAndComeBack) {
    form.number = -42;
    form.name = u"Velmora";
    form.checked = 1;
    form.radio = 1;
    // The combo is subclassed on the first exchange, so its items can be added through it.
    EXPECT_TRUE(form.UpdateData(FALSE));
    // The permanent map must lead from the control's handle to the member itself, or the AddString
    // calls below would have no window to work on.
    ASSERT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(form.m_hWnd, kCombo)), &form.combo);
    for (LPCWSTR item : {u"Debug Console", u"File", u"Memory buffer"})
        form.combo.AddString(item);
    // Set only now, because index 2 does not exist until the three items have been added.
    form.selection = 2;
    EXPECT_TRUE(form.UpdateData(FALSE));

    CString text;
    form.GetDlgItemText(kEdit, text);
    EXPECT_EQ(text, CString(u"-42"));
    EXPECT_EQ(form.IsDlgButtonChecked(kCheck), UINT(BST_CHECKED));
    EXPECT_EQ(form.combo.GetCurSel(), 2);
    form.combo.GetLBText(2, text);
    EXPECT_EQ(text, CString(u"Memory buffer"));
    EXPECT_EQ(form.IsDlgButtonChecked(kRadio2), UINT(BST_CHECKED));
    EXPECT_EQ(form.IsDlgButtonChecked(kRadio1), UINT(BST_UNCHECKED));

    // The spaces are deliberate: they do not make the number invalid, and 8 is read.
    form.SetDlgItemText(kEdit, u" 8 ");
    form.SetDlgItemText(kText, u"other");
    form.CheckDlgButton(kCheck, BST_UNCHECKED);
    // CheckDlgButton changes just the button it is given, so the old choice is cleared by hand.
    // Otherwise two radios in the group would be checked.
    form.CheckDlgButton(kRadio2, BST_UNCHECKED);
    form.CheckDlgButton(kRadio3, BST_CHECKED);
    form.CheckDlgButton(kAfterGroup, BST_CHECKED); // outside the group
    form.combo.SetCurSel(0);
    EXPECT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(form.number, 8);
    EXPECT_EQ(form.name, CString(u"other"));
    EXPECT_EQ(form.checked, 0);
    // Indexes count from 0 at kRadio1, so 2 is kRadio3. The checked button after the group has no
    // influence.
    EXPECT_EQ(form.radio, 2);
    EXPECT_EQ(form.selection, 0);
}

TEST_F(Ddx, TextThatIsNotANumberIsPromptedForAndFailsTheExchangeOnItsControl) {
    form.number = 5;
    form.count = 6;
    form.gain = 0.5;
    struct Case {
        int id;
        LPCWSTR text;
        LPCWSTR prompt;
    };
    // Each text fails in its own way: nothing there, trailing letters, a value above the int limit
    // of 2147483647, a sign on an unsigned field, an exponent without digits, and a word that C's
    // strtod would accept as infinity.
    const Case cases[] = {
        {kEdit, u"", u"Please enter an integer."},
        {kEdit, u"12x", u"Please enter an integer."},
        {kEdit, u"99999999999", u"Please enter an integer."},
        {kCount, u"-1", u"Please enter a positive integer."},
        {kGain, u"1.5e", u"Please enter a number."},
        {kGain, u"inf", u"Please enter a number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        // Refills the controls from the members, which removes the bad text of the previous case
        // and leaves one wrong field per pass.
        ASSERT_TRUE(form.UpdateData(FALSE));
        form.SetDlgItemText(c.id, c.text);
        // Prompts pile up over the cases, so the count is compared with the one before this
        // exchange.
        size_t shown = boxes->message_boxes.size();
        EXPECT_FALSE(form.UpdateData(TRUE));
        EXPECT_EQ(std::tuple(form.number, form.count, form.gain), std::tuple(5, 6u, 0.5));
        ASSERT_EQ(boxes->message_boxes.size(), shown + 1);
        EXPECT_EQ(boxes->message_boxes.back().text, c.prompt);
        EXPECT_EQ(boxes->message_boxes.back().owner, form.m_hWnd);
        EXPECT_EQ(::GetFocus(), form.GetDlgItem(c.id)->m_hWnd);
    }
    form.SetDlgItemText(kEdit, u"x");
    BOOL translated = TRUE;
    // 0 is also a valid number, so only the flag tells failure apart. It starts as TRUE to prove
    // that the call writes it.
    EXPECT_EQ(form.GetDlgItemInt(kEdit, &translated), 0u);
    EXPECT_FALSE(translated);
}

TEST(MfcString, EditingClampsAndFormattingIsWide) {
    CString s(u"  Grabbing Rate  ");
    s.Trim();
    EXPECT_EQ(s, CString(u"Grabbing Rate"));
    EXPECT_EQ(s.Left(8), CString(u"Grabbing"));
    EXPECT_EQ(s.Right(4), CString(u"Rate"));
    EXPECT_EQ(s.Mid(9), CString(u"Rate"));
    // The trimmed text has 13 units, so 100 units from position 9 are cut down to the 4 that
    // exist.
    EXPECT_EQ(s.Mid(9, 100), CString(u"Rate"));
    EXPECT_EQ(s.Mid(100), CString());
    EXPECT_EQ(s.Left(-1), CString());
    EXPECT_EQ(s.Find(u"Rate"), 9);
    EXPECT_EQ(s.Find(u'z'), -1);
    // The letter a stands at 2 and 10, and the search from the end finds 10.
    EXPECT_EQ(s.ReverseFind(u'a'), 10);
    // The result counts replacements. Inserted text is not searched again, or replacing a by aa
    // would not end.
    EXPECT_EQ(s.Replace(u"a", u"aa"), 2);
    EXPECT_EQ(s, CString(u"Graabbing Raate"));
    EXPECT_EQ(CString(u"abc").CompareNoCase(u"ABC"), 0);
    EXPECT_EQ(CString("CMainFrame"), CString(u"CMainFrame"));

    CString f;
    // The format string is wide, so %s takes a wide string as well.
    f.Format(u"%s:%d x %d (build %X)", u"Camera Rate", 1920, 1080, 0xBEEFu);
    EXPECT_EQ(f, CString(u"Camera Rate:1920 x 1080 (build BEEF)"));
    f.AppendFormat(u" %.1f", 2.5);
    EXPECT_EQ(f.Right(4), CString(u" 2.5"));

    CString buffer;
    WCHAR* raw = buffer.GetBuffer(16);
    raw[0] = u'o', raw[1] = u'k', raw[2] = 0;
    // Called without a length, this measures up to the terminator, so the zero in raw[2] is what
    // makes the length 2 instead of the 16 reserved.
    buffer.ReleaseBuffer();
    EXPECT_EQ(buffer.GetLength(), 2);
    EXPECT_EQ(buffer, CString(u"ok"));
}

} // namespace
} // namespace velm::ui::testing

// Message maps: window messages, commands, ranges, notifications and reflection reach the right
// handler; attached objects, temporary objects and subclassed controls.
#include "mfc_print.h"
#include "gui_fixture.h"

#include "velm/ui/surface.h"

#include <afxwin.h>

#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

namespace velm::ui::testing {
namespace {

// The tests send messages to a parent window, or have its controls send them, and read which
// handlers ran from a shared journal. Handlers call note(), which writes through `journal` to the
// fixture's log; the pointer is set before the parent is created and cleared after it is
// destroyed. Parent's map derives from Base's, so one table of messages covers both levels. Later
// tests follow the link between window handles and their objects: subclassing, attaching,
// temporary objects and destruction.
constexpr UINT kCustomNotify = UINT(-181);
std::vector<std::string>* journal = nullptr;

// Needs a fixture with its journal set; the pointer is not checked.
void note(std::string what) {
    journal->push_back(std::move(what));
}

// A button that handles its own click.
class ReflectingButton : public CButton {
protected:
    afx_msg void OnClickedSelf() { note("button itself"); }
    DECLARE_MESSAGE_MAP()
};

// The reflected entry takes the click before the parent's map is searched, so a parent entry for
// the same id stays silent.
BEGIN_MESSAGE_MAP(ReflectingButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnClickedSelf)
END_MESSAGE_MAP()

// An edit that drops digits.
class LettersOnly : public CEdit {
protected:
    // Digits are dropped by not passing them to CEdit; all other characters take the edit's normal
    // path.
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
        if (nChar < '0' || nChar > '9')
            CEdit::OnChar(nChar, nRepCnt, nFlags);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LettersOnly, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

class Base : public CWnd {
protected:
    // The sizes come from the message's lParam, so a test can send 30x40 without resizing the
    // window.
    afx_msg void OnSize(UINT, int cx, int cy) {
        note("size " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    afx_msg void OnBaseCommand() { note("base 100"); }
    DECLARE_MESSAGE_MAP()
};

// Command 101 has an entry only here and shows the fallback to the base map; 100 is also in
// Parent's map, which wins.
BEGIN_MESSAGE_MAP(Base, CWnd)
ON_WM_SIZE()
ON_COMMAND(100, OnBaseCommand)
ON_COMMAND(101, OnBaseCommand)
END_MESSAGE_MAP()

class Parent : public Base {
public:
    // Counts WM_CREATE, which arrives while CreateEx is still running and so shows that the object
    // is linked to its window by then.
    int created = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        ++created;
        return Base::OnCreate(cs);
    }
    afx_msg void OnDerived100() { note("derived 100"); }
    afx_msg void OnRange(UINT id) { note("range " + std::to_string(id)); }
    afx_msg void OnClicked() { note("parent clicked"); }
    afx_msg void OnClickedRange(UINT id) { note("clicked range " + std::to_string(id)); }
    // The value stored through `result` becomes the return value of the sender's SendMessage.
    afx_msg void OnCustom(NMHDR* header, LRESULT* result) {
        note("notify " + std::to_string(header->idFrom));
        *result = 7;
    }
    afx_msg void OnCustomRange(UINT id, NMHDR*, LRESULT*) {
        note("notify range " + std::to_string(id));
    }
    afx_msg LRESULT OnApp(WPARAM w, LPARAM l) { return LRESULT(w + l); }
    // `kind` is the control type, worked out from which WM_CTLCOLOR message came: 6 for static and
    // 1 for edit.
    afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT kind) {
        note("ctlcolor " + std::to_string(kind));
        return nullptr;
    }
    DECLARE_MESSAGE_MAP()
};

// Range ends are inclusive: 209 reaches OnRange and 210 reaches nothing. Ids 300 and 301 share a
// handler, so a reflecting and a plain button can be compared.
BEGIN_MESSAGE_MAP(Parent, Base)
ON_WM_CREATE()
ON_COMMAND(100, OnDerived100)
ON_COMMAND_RANGE(200, 209, OnRange)
ON_BN_CLICKED(300, OnClicked)
ON_BN_CLICKED(301, OnClicked)
ON_CONTROL_RANGE(BN_CLICKED, 310, 319, OnClickedRange)
ON_NOTIFY(kCustomNotify, 400, OnCustom)
ON_NOTIFY_RANGE(kCustomNotify, 410, 419, OnCustomRange)
ON_MESSAGE(WM_APP + 5, OnApp)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class Mfc : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Set before the window is created, because creation already sends messages whose handlers
        // write to the journal.
        journal = &log;
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    CRect(0, 0, 400, 300), nullptr, 0));
        // Drops what creation logged, so tests start with an empty log.
        log.clear();
    }
    void TearDown() override {
        // One test destroys the parent itself, which leaves a null handle, and this call then has
        // nothing to do.
        parent.DestroyWindow();
        AfxDeleteTempMaps();
        journal = nullptr;
        GuiTest::TearDown();
    }
    // For a child window the menu argument carries the control id, hence the cast.
    HWND child(LPCWSTR cls, DWORD style, int id) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 100, 24,
                               parent.m_hWnd, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr,
                               nullptr);
    }
    std::vector<std::string> taken() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    Parent parent;
};

using Log = std::vector<std::string>;

TEST_F(Mfc, MapEntriesDispatchByMessageIdAndRangeWithDerivedEntriesFirst) {
    EXPECT_EQ(parent.created, 1); // WM_CREATE reached the object created with the window
    // Id 315 lies inside the clicked range 310 to 319.
    HWND plain = child(u"Button", BS_PUSHBUTTON, 315);
    // A WM_COMMAND with a zero high word and zero lParam is a menu command; with a control's
    // handle it is a notification, and its code must match as well. That is why BN_DOUBLECLICKED
    // from 315 logs nothing.
    struct Case {
        UINT msg;
        WPARAM wparam;
        LPARAM lparam;
        Log expected;
    } cases[] = {
        {WM_COMMAND, 100, 0, {"derived 100"}},
        {WM_COMMAND, 101, 0, {"base 100"}},
        {WM_COMMAND, 200, 0, {"range 200"}},
        {WM_COMMAND, 209, 0, {"range 209"}},
        {WM_COMMAND, 210, 0, {}},
        {WM_COMMAND, MAKEWPARAM(315, BN_CLICKED), LPARAM(plain), {"clicked range 315"}},
        {WM_COMMAND, MAKEWPARAM(315, BN_DOUBLECLICKED), LPARAM(plain), {}},
        {WM_SIZE, 0, MAKELPARAM(30, 40), {"size 30x40"}},
        {WM_CTLCOLORSTATIC, 0, LPARAM(plain), {"ctlcolor 6"}},
        {WM_CTLCOLOREDIT, 0, LPARAM(plain), {"ctlcolor 1"}},
    };
    for (const auto& c : cases) {
        parent.SendMessage(c.msg, c.wparam, c.lparam);
        EXPECT_EQ(taken(), c.expected) << "message " << c.msg << " wParam " << c.wparam;
    }
    // OnApp returns the sum of its parameters, 3 + 4, so both arrived and the result came back.
    EXPECT_EQ(parent.SendMessage(WM_APP + 5, 3, 4), 7);
}

TEST_F(Mfc, NotificationsReachSingleAndRangeEntriesWithTheirResult) {
    HWND sender = child(u"Button", BS_PUSHBUTTON, 400);
    HWND ranged = child(u"Button", BS_PUSHBUTTON, 412);
    NMHDR header{sender, 400, kCustomNotify};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 400, LPARAM(&header)), 7);
    NMHDR ranged_header{ranged, 412, kCustomNotify};
    parent.SendMessage(WM_NOTIFY, 412, LPARAM(&ranged_header));
    // Same sender and id but another code: no entry matches, so the log below holds two lines for
    // three messages.
    NMHDR other_code{sender, 400, UINT(-182)};
    parent.SendMessage(WM_NOTIFY, 400, LPARAM(&other_code));
    EXPECT_EQ(taken(), (Log{"notify 400", "notify range 412"}));
}

// Both ids have a click entry in the parent. If reflection failed, the first click would log
// "parent clicked" too.
TEST_F(Mfc, ReflectedNotificationsAreHandledByTheControlWithoutTheParentsCopy) {
    ReflectingButton reflecting;
    CButton plain;
    ASSERT_TRUE(
        reflecting.Create(u"self", BS_PUSHBUTTON | WS_VISIBLE, CRect(0, 0, 80, 20), &parent, 300));
    ASSERT_TRUE(
        plain.Create(u"plain", BS_PUSHBUTTON | WS_VISIBLE, CRect(0, 30, 80, 50), &parent, 301));
    reflecting.SendMessage(BM_CLICK);
    plain.SendMessage(BM_CLICK);
    EXPECT_EQ(taken(), (Log{"button itself", "parent clicked"}));
}

TEST_F(Mfc, SubclassedControlsGetTheirMessagesFirstAndKeepTheirDefaultBehaviour) {
    HWND edit = child(u"Edit", 0, 500);
    LettersOnly letters;
    ASSERT_TRUE(letters.SubclassDlgItem(500, &parent));
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), &letters);
    // Keys are typed into the Qt line edit inside the control, so they pass through the real input
    // path.
    auto* line = widget_of(edit)->findChild<QLineEdit*>();
    QTest::keyClicks(line, "a1b2");
    CString text;
    letters.GetWindowText(text);
    EXPECT_EQ(text, CString(u"ab"));

    // Gives the window back without destroying it. The "3" typed afterwards is no longer filtered,
    // so "ab" becomes "ab3".
    EXPECT_EQ(letters.UnsubclassWindow(), edit);
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
    QTest::keyClicks(line, "3");
    CWnd::FromHandle(edit)->GetWindowText(text);
    EXPECT_EQ(text, CString(u"ab3"));
    EXPECT_FALSE(letters.SubclassDlgItem(501, &parent)); // no such control
}

TEST_F(Mfc, HandleMapsKeepPermanentObjectsAndRenewTemporaryOnes) {
    HWND raw = child(u"Button", BS_PUSHBUTTON, 600);
    EXPECT_EQ(CWnd::FromHandle(parent.m_hWnd), &parent);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    // No object is attached to this window, so a temporary one is made. The same one is returned
    // until the temporary maps are cleared.
    CWnd* temp = CWnd::FromHandle(raw);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, raw);
    EXPECT_EQ(CWnd::FromHandle(raw), temp);
    EXPECT_EQ(parent.GetDlgItem(600), temp);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    // `temp` dangles from here on and must not be used again.
    AfxDeleteTempMaps();
    EXPECT_TRUE(IsWindow(raw)); // dropping a temporary object leaves its window

    CWnd attached;
    EXPECT_TRUE(attached.Attach(raw));
    // The failed Attach leaves the unnamed object without a handle, so its destructor does not
    // destroy the window.
    EXPECT_FALSE(CWnd().Attach(raw)); // one object per window
    EXPECT_EQ(CWnd::FromHandle(raw), &attached);
    // Without Detach, `attached` would still hold the window and destroy it at the end of its
    // scope.
    EXPECT_EQ(attached.Detach(), raw);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);

    {
        CWnd owner;
        ASSERT_TRUE(owner.Attach(raw));
    }
    EXPECT_FALSE(IsWindow(raw)); // an object destroys the window it still holds
}

TEST_F(Mfc, DestroyedWindowsLeaveTheirObjectsAndCallPostNcDestroy) {
    // Deletes itself in PostNcDestroy, the last call an object gets for its window, so the flag
    // has to live outside the object.
    struct SelfDeleting : CWnd {
        bool* gone;
        explicit SelfDeleting(bool* g) : gone(g) {}
        void PostNcDestroy() override {
            *gone = true;
            delete this;
        }
    };
    bool gone = false;
    auto* wnd = new SelfDeleting(&gone);
    ASSERT_TRUE(wnd->Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 700));
    // Copied now because the object is gone once the parent has been destroyed.
    HWND hwnd = wnd->m_hWnd;
    // Destroying a window destroys its children too, so the child's PostNcDestroy runs within this
    // call.
    parent.DestroyWindow();
    EXPECT_TRUE(gone);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    EXPECT_EQ(parent.m_hWnd, nullptr);
}

TEST(MfcRuntimeClass, NamesKindsAndCreationByClass) {
    EXPECT_STREQ(RUNTIME_CLASS(CFrameWnd)->m_lpszClassName, "CFrameWnd");
    // CreateObject makes only the C++ object and no window, which is why a plain delete is enough
    // here.
    CFrameWnd* frame = static_cast<CFrameWnd*>(RUNTIME_CLASS(CFrameWnd)->CreateObject());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_FALSE(frame->IsKindOf(RUNTIME_CLASS(CView)));
    // The checked cast gives null for an object whose class does not derive from the one asked
    // for.
    EXPECT_EQ(DYNAMIC_DOWNCAST(CView, frame), nullptr);
    EXPECT_EQ(CString(frame->GetRuntimeClass()->m_lpszClassName), CString(u"CFrameWnd"));
    delete frame;
    EXPECT_EQ(RUNTIME_CLASS(CButton)->CreateObject(), nullptr); // dynamic, not creatable
}

} // namespace
} // namespace velm::ui::testing

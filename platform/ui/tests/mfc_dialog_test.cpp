// Dialogs from templates (modal and modeless, with data exchange), and a frame loaded with its
// menu, accelerators and title.
#include "gui_fixture.h"
#include "mfc_print.h"
#include "mfc_resource.h"
#include "velm/ui/modal_hook.h"

#include <afxwin.h>

namespace velm::ui::testing {
namespace {

class Form : public CDialog {
public:
    Form() : CDialog(IDD_FORM) {}
    int number = 5;
    int flag = 0;
    int pings = 0;
    CString shown_at_init;

    BOOL OnInitDialog() override {
        BOOL result = CDialog::OnInitDialog();
        GetDlgItemText(IDC_NUMBER, shown_at_init);
        return result;
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_NUMBER, number);
        DDX_Check(pDX, IDC_FLAG, flag);
    }

protected:
    afx_msg void OnPing() { ++pings; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Form, CDialog)
ON_BN_CLICKED(IDC_PING, OnPing)
END_MESSAGE_MAP()

void click(HWND dialog, int id) {
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

class MfcDialogs : public GuiTest {
protected:
    void TearDown() override {
        set_modal_hook({});
        AfxDeleteTempMaps();
        GuiTest::TearDown();
    }
};

TEST_F(MfcDialogs, ModalDialogsExchangeTheirDataAndEndWithTheButtonsResult) {
    Form form;
    set_modal_hook([&](HWND dialog) {
        EXPECT_EQ(CWnd::FromHandlePermanent(dialog), &form);
        SetDlgItemTextW(dialog, IDC_NUMBER, u"x"); // refused: the dialog stays
        click(dialog, IDOK);
        EXPECT_TRUE(IsWindow(dialog));
        SetDlgItemTextW(dialog, IDC_NUMBER, u"12");
        CheckDlgButton(dialog, IDC_FLAG, BST_CHECKED);
        click(dialog, IDC_PING);
        click(dialog, IDOK);
    });
    EXPECT_EQ(form.DoModal(), IDOK);
    EXPECT_EQ(form.shown_at_init, CString(u"5"));
    EXPECT_EQ(form.number, 12);
    EXPECT_EQ(form.flag, 1);
    EXPECT_EQ(form.pings, 1);
    EXPECT_EQ(form.m_hWnd, nullptr);

    set_modal_hook([&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_NUMBER, u"99");
        click(dialog, IDCANCEL);
    });
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_EQ(form.number, 12); // cancel reads nothing back
}

TEST_F(MfcDialogs, ModelessDialogsStayUntilDestroyed) {
    Form form;
    ASSERT_TRUE(form.Create(IDD_FORM));
    EXPECT_EQ(form.shown_at_init, CString(u"5"));
    click(form.m_hWnd, IDC_PING);
    EXPECT_EQ(form.pings, 1);
    EXPECT_FALSE(Form().Create(999)); // no such template
    form.DestroyWindow();
    EXPECT_EQ(form.m_hWnd, nullptr);
}

class Viewer : public CFrameWnd {
public:
    BOOL grid = FALSE;

protected:
    afx_msg void OnGrid() { grid = !grid; }
    afx_msg void OnUpdateGrid(CCmdUI* pCmdUI) { pCmdUI->SetCheck(grid); }
    afx_msg void OnSnap() {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Viewer, CFrameWnd)
ON_COMMAND(ID_GRID, OnGrid)
ON_UPDATE_COMMAND_UI(ID_GRID, OnUpdateGrid)
ON_COMMAND(ID_SNAP, OnSnap)
END_MESSAGE_MAP()

TEST_F(MfcDialogs, LoadedFramesTakeTitleMenuAndAcceleratorsFromTheirResources) {
    auto* frame = new Viewer;
    ASSERT_TRUE(frame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(title, CString(u"Viewer"));

    ASSERT_NE(frame->m_hAccelTable, nullptr);
    ACCEL accel{};
    ASSERT_EQ(CopyAcceleratorTableW(frame->m_hAccelTable, &accel, 1), 1);
    EXPECT_EQ(accel.cmd, ID_GRID);

    CMenu* view = CMenu::FromHandle(frame->m_hMenuDefault)->GetSubMenu(0);
    ASSERT_NE(view, nullptr);
    frame->grid = TRUE;
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view->m_hMenu), 0);
    EXPECT_TRUE(view->GetMenuState(ID_GRID, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(view->GetMenuState(ID_SNAP, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(view->GetMenuState(ID_HISTO, MF_BYCOMMAND) & MF_GRAYED); // nobody handles it
    frame->DestroyWindow();
}

} // namespace
} // namespace velm::ui::testing

// Dialogs from templates (modal and modeless, with data exchange), message boxes and file
// dialogs on the dialog service, and a frame loaded with its menu, accelerators and title.
#include "gui_fixture.h"
#include "mfc_print.h"
#include "mfc_resource.h"
#include "velm/ui/dialog_service.h"
#include "velm/ui/modal_hook.h"
#include "velm/ui/surface.h"

#include <afxdlgs.h>
#include <afxext.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velm::ui::testing {
namespace {

// A dialog with one field that can be refused, one that cannot, and a button of its own. The modal
// and modeless tests share it, and its members keep what the exchange and the clicks left behind.
class Form : public CDialog {
public:
    Form() : CDialog(IDD_FORM) {}
    int number = 5;
    int flag = 0;
    int pings = 0;
    CString shown_at_init;

    BOOL OnInitDialog() override {
        // The base class runs the first exchange, which puts number into the control. Read before
        // this call, the text would not yet be the 5 the tests expect.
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
    // BM_CLICK is sent, not posted, so the dialog has handled the click by the time this returns
    // and tests can check the effect on the next line.
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// Replaces the dialog service with a recorder, so message boxes and file dialogs are answered from
// queues instead of waiting for a user.
class MfcDialogs : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        set_dialog_service(boxes);
    }
    void TearDown() override {
        set_dialog_service(nullptr);
        // The hooks capture locals of the test by reference, so one must not stay installed after
        // the test has ended.
        set_modal_hook({});
        AfxDeleteTempMaps();
        GuiTest::TearDown();
    }
    std::shared_ptr<RecordingDialogService> boxes = std::make_shared<RecordingDialogService>();
};

TEST_F(MfcDialogs, ModalDialogsExchangeTheirDataAndEndWithTheButtonsResult) {
    Form form;
    // DoModal does not return until the dialog ends, so the user's part is prepared beforehand and
    // runs from this hook while the dialog is open.
    set_modal_hook([&](HWND dialog) {
        EXPECT_EQ(CWnd::FromHandlePermanent(dialog), &form);
        SetDlgItemTextW(dialog, IDC_NUMBER, u"x"); // refused: the dialog stays
        click(dialog, IDOK);
        EXPECT_TRUE(IsWindow(dialog));
        ASSERT_EQ(boxes->message_boxes.size(), 1u);
        EXPECT_EQ(boxes->message_boxes[0].text, u"Please enter an integer.");
        EXPECT_EQ(boxes->message_boxes[0].owner, dialog);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_NUMBER));
        SetDlgItemTextW(dialog, IDC_NUMBER, u"12");
        CheckDlgButton(dialog, IDC_FLAG, BST_CHECKED);
        // The ping is an ordinary command: it is counted and the dialog stays open for the OK that
        // follows.
        click(dialog, IDC_PING);
        click(dialog, IDOK);
    });
    EXPECT_EQ(form.DoModal(), IDOK);
    EXPECT_EQ(form.shown_at_init, CString(u"5"));
    EXPECT_EQ(form.number, 12);
    EXPECT_EQ(form.flag, 1);
    EXPECT_EQ(form.pings, 1);
    // With the handle cleared, the same object can be shown again, as happens next.
    EXPECT_EQ(form.m_hWnd, nullptr);

    set_modal_hook([&](HWND dialog) {
        // 99 is a valid number, so if cancelling ran the exchange, number would change from 12.
        SetDlgItemTextW(dialog, IDC_NUMBER, u"99");
        click(dialog, IDCANCEL);
    });
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_EQ(form.number, 12); // cancel reads nothing back
}

TEST_F(MfcDialogs, ModelessDialogsStayUntilDestroyed) {
    Form form;
    // Create returns with the dialog still open, so the clicks can come straight from the test and
    // no hook is needed.
    ASSERT_TRUE(form.Create(IDD_FORM));
    EXPECT_EQ(form.shown_at_init, CString(u"5"));
    click(form.m_hWnd, IDC_PING);
    EXPECT_EQ(form.pings, 1);
    EXPECT_FALSE(Form().Create(999)); // no such template
    form.DestroyWindow();
    EXPECT_EQ(form.m_hWnd, nullptr);
}

TEST_F(MfcDialogs, AfxMessageBoxIsCaptionedWithTheAppAndOwnedByTheWindowInUse) {
    CWinApp app(u"Velmora");
    HWND main = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 100});
    HWND panel = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 100});
    HWND edit = make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 20}, panel, 7);
    CWnd main_wnd;
    main_wnd.Attach(main);
    app.m_pMainWnd = &main_wnd;

    // With no window focused, the box falls back on the application's main window as its owner.
    SetFocus(nullptr);
    boxes->message_box_answers.push_back(IDNO);
    EXPECT_EQ(AfxMessageBox(u"Overwrite?", MB_YESNO), IDNO);
    // The focus is on a child, and the expected owner is its top-level window, panel, rather than
    // the child or the main window.
    SetFocus(edit);
    // This overload takes a resource id and shows the string stored under it. No answer is queued
    // for this box, and the recorder then returns IDOK.
    EXPECT_EQ(AfxMessageBox(IDR_FRAME, MB_ICONERROR), IDOK);

    ASSERT_EQ(boxes->message_boxes.size(), 2u);
    EXPECT_EQ(boxes->message_boxes[0].owner, main);
    EXPECT_EQ(boxes->message_boxes[0].caption, u"Velmora");
    EXPECT_EQ(boxes->message_boxes[0].type, UINT(MB_YESNO));
    EXPECT_EQ(boxes->message_boxes[1].owner, panel);
    EXPECT_EQ(boxes->message_boxes[1].text, u"Viewer\nsecond line");
    app.m_pMainWnd = nullptr;
    // Lets go of the handle first, because the destructor of a CWnd that is still attached
    // destroys its window.
    main_wnd.Detach();
}

// Adds a directory of its own, so that the test for an existing file sees only files the test has
// made.
class MfcFileDialogs : public MfcDialogs {
protected:
    void SetUp() override {
        MfcDialogs::SetUp();
        char pattern[] = "/tmp/velm-file-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        MfcDialogs::TearDown();
    }
    std::u16string in_dir(const char* name) { return (dir / name).u16string(); }
    std::filesystem::path dir;
};

TEST_F(MfcFileDialogs, SaveDialogSplitsTheFilterAddsTheExtensionAndAsksBeforeReplacing) {
    // The temporary stream is closed at the end of the statement, so the file exists before the
    // dialog looks for it.
    std::ofstream(dir / "old.lut") << "x";
    CWnd owner;
    owner.Attach(make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 100}));
    CFileDialog save(FALSE, u"lut", u"start.lut", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     u"LUT Files (*.lut)|*.lut|All files|*.*||", &owner);
    // The answers play two rounds. old.lut exists, so the replace question comes up, and the No
    // sends the user back to the dialog. The second choice, "new", gets the default extension and
    // becomes new.lut, which does not exist, so no question follows.
    boxes->file_answers.push_back(FileChoice{in_dir("old.lut"), 0});
    boxes->message_box_answers.push_back(IDNO); // keep the old file
    boxes->file_answers.push_back(FileChoice{in_dir("new"), 0});
    ASSERT_EQ(save.DoModal(), IDOK);

    EXPECT_EQ(save.GetPathName(), CString(in_dir("new.lut").c_str()));
    EXPECT_EQ(save.GetFileName(), CString(u"new.lut"));
    EXPECT_EQ(save.GetFileExt(), CString(u"lut"));
    EXPECT_EQ(save.GetFileTitle(), CString(u"new"));
    EXPECT_EQ(save.GetFolderPath(), CString(dir.u16string().c_str()));
    // Two requests show that refusing to replace reopened the dialog instead of cancelling it.
    ASSERT_EQ(boxes->files.size(), 2u);
    const FileRequest& asked = boxes->files[0];
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.owner, owner.m_hWnd);
    EXPECT_EQ(asked.file_name, u"start.lut");
    // The filter text alternates names and patterns between bars and ends with two bars, so four
    // pieces make two filters.
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(asked.filters[0].name, u"LUT Files (*.lut)");
    EXPECT_EQ(asked.filters[0].patterns, u"*.lut");
    EXPECT_EQ(asked.filters[1].patterns, u"*.*");
    ASSERT_EQ(boxes->message_boxes.size(), 1u);
    EXPECT_EQ(boxes->message_boxes[0].text, u"old.lut already exists.\nDo you want to replace it?");
    owner.Detach();
}

TEST_F(MfcFileDialogs, OpenDialogKeepsTheNameAsChosenAndCancelsWithIdCancel) {
    CFileDialog open(TRUE, u"bmp", nullptr, OFN_HIDEREADONLY, u"Bitmap Files (*.bmp)|*.bmp||");
    // No file answer is queued yet, and the recorder treats that as a cancel.
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    ASSERT_EQ(boxes->files.size(), 1u);
    EXPECT_FALSE(boxes->files[0].save);
    EXPECT_EQ(boxes->files[0].owner, nullptr); // no parent and no main window
    ASSERT_EQ(boxes->files[0].filters.size(), 1u);

    boxes->file_answers.push_back(FileChoice{in_dir("frame.dib.bmp"), 0});
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetFileExt(), CString(u"bmp"));
    // The name is split at its last dot, so "frame.dib.bmp" has the extension bmp and keeps the
    // first dot in its title.
    EXPECT_EQ(open.GetFileTitle(), CString(u"frame.dib"));
    boxes->file_answers.push_back(FileChoice{in_dir("README"), 0});
    // Without a default extension or a filter, README is taken as it is, with an empty extension
    // and the whole name as title.
    CFileDialog plain(TRUE);
    ASSERT_EQ(plain.DoModal(), IDOK);
    EXPECT_EQ(plain.GetFileExt(), CString());
    EXPECT_EQ(plain.GetFileTitle(), CString(u"README"));
    EXPECT_TRUE(boxes->files.back().filters.empty());
}

class Viewer : public CFrameWnd {
public:
    BOOL grid = FALSE;

protected:
    afx_msg void OnGrid() { grid = !grid; }
    afx_msg void OnUpdateGrid(CCmdUI* pCmdUI) { pCmdUI->SetCheck(grid); }
    // Does nothing when run, but having a handler is enough to keep the Snap item enabled.
    afx_msg void OnSnap() {}
    DECLARE_MESSAGE_MAP()
};

// ID_HISTO is left out, so its menu item has no handler and is greyed.
BEGIN_MESSAGE_MAP(Viewer, CFrameWnd)
ON_COMMAND(ID_GRID, OnGrid)
ON_UPDATE_COMMAND_UI(ID_GRID, OnUpdateGrid)
ON_COMMAND(ID_SNAP, OnSnap)
END_MESSAGE_MAP()

TEST_F(MfcDialogs, LoadedFramesTakeTitleMenuAndAcceleratorsFromTheirResources) {
    // The frame deletes itself when its window is destroyed, so DestroyWindow at the end is the
    // whole cleanup.
    auto* frame = new Viewer;
    ASSERT_TRUE(frame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    CString title;
    frame->GetWindowText(title);
    // The string under IDR_FRAME has two lines, and the title is the part before the line break.
    EXPECT_EQ(title, CString(u"Viewer"));

    ASSERT_NE(frame->m_hAccelTable, nullptr);
    ACCEL accel{};
    ASSERT_EQ(CopyAcceleratorTableW(frame->m_hAccelTable, &accel, 1), 1);
    EXPECT_EQ(accel.cmd, ID_GRID);

    CMenu* view = CMenu::FromHandle(frame->m_hMenuDefault)->GetSubMenu(0);
    ASSERT_NE(view, nullptr);
    frame->grid = TRUE;
    // This is the message a frame gets when a popup is about to open, and its handling runs the
    // update handlers. Sending it by hand refreshes the item states without showing a menu.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view->m_hMenu), 0);
    EXPECT_TRUE(view->GetMenuState(ID_GRID, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(view->GetMenuState(ID_SNAP, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(view->GetMenuState(ID_HISTO, MF_BYCOMMAND) & MF_GRAYED); // nobody handles it
    frame->DestroyWindow();
}

TEST_F(MfcDialogs, LoadedFramesShowTheirMenuWithUpdateUiStatesAndRunItsCommands) {
    auto* frame = new Viewer;
    ASSERT_TRUE(frame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    ASSERT_NE(frame->GetMenu(), nullptr);
    EXPECT_EQ(frame->GetMenu()->GetSafeHmenu(), frame->m_hMenuDefault);
    auto* bar = widget_of(frame->m_hWnd)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    frame->grid = TRUE;
    // A real click on the first menu title, so the popup opens through the widget and its items
    // should already carry the update handlers' states.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[0]).center());
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(open, nullptr);
    auto items = open->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), "&Grid\tCtrl+G");
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_TRUE(items[2]->isEnabled());
    EXPECT_FALSE(items[3]->isEnabled()); // nobody handles it
    // Down moves to the first item, Grid, and Return chooses it. grid was TRUE, so a single run of
    // OnGrid leaves it FALSE.
    QTest::keyClick(open, Qt::Key_Down);
    QTest::keyClick(open, Qt::Key_Return);
    MSG msg;
    // Empties the queue, so that a command posted by the menu choice reaches the frame before the
    // check.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_FALSE(frame->grid);
    frame->DestroyWindow();
}

TEST_F(MfcDialogs, ToolbarsLoadTheirButtonsAndImagesFromResources) {
    auto* frame = new Viewer;
    ASSERT_TRUE(
        frame->Create(nullptr, u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200)));
    CToolBar tools;
    ASSERT_TRUE(tools.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    // A failed load comes first, to show that the toolbar can still be loaded afterwards.
    EXPECT_FALSE(tools.LoadToolBar(999));
    ASSERT_TRUE(tools.LoadToolBar(IDR_FRAME));

    // The separator counts as a button: Grid is 0, the separator 1 and Snap 2.
    ASSERT_EQ(tools.GetCount(), 3);
    EXPECT_EQ(tools.GetItemID(0), UINT(ID_GRID));
    EXPECT_EQ(tools.GetButtonStyle(1), UINT(TBBS_SEPARATOR));
    EXPECT_EQ(tools.CommandToIndex(ID_SNAP), 2);
    CRect first, last;
    tools.GetItemRect(0, first);
    tools.GetItemRect(2, last);
    // The border adds 7 in both directions: 16 + 7 = 23 and 15 + 7 = 22.
    EXPECT_EQ(first.Size(), CSize(23, 22)); // the 16 x 15 image with its border

    // The strip is red for the first image and blue for the second.
    frame->grid = TRUE; // enabled and checked: drawn one pixel in
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    QImage shown = widget_of(tools.m_hWnd)->grab().toImage();
    EXPECT_EQ(shown.pixel(first.CenterPoint().x, first.CenterPoint().y), qRgb(255, 0, 0));
    // The separator uses up no image, so the third button shows the second one. The centre is far
    // enough from the image's edge that a shift of one pixel does not matter.
    EXPECT_EQ(shown.pixel(last.CenterPoint().x, last.CenterPoint().y), qRgb(0, 0, 255));
    // tools is a local object whose window is a child of the frame, so it is taken down before the
    // frame.
    tools.DestroyWindow();
    frame->DestroyWindow();
}

} // namespace
} // namespace velm::ui::testing

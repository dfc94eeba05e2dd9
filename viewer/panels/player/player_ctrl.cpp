// The player's control dialog: the folder and its file list, the buttons it mirrors into the
// player, the size choice and the tool tips.
#include "player_ctrl.h"

#include "player.h"
#include "player_folder.h"
#include "player_messages.h"

#include "panels/folder_browser.h"

#include <shlobj_core.h>

// Each range entry takes any id between its two ends. The tool tip entry uses id 0, the id of the
// tool tip control itself.
BEGIN_MESSAGE_MAP(CPlayerCtrl, CDialog)
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_PLAYER_BROWSE, OnBrowse)
ON_EN_CHANGE(IDC_PLAYER_FOLDER, OnFolderChange)
ON_LBN_SELCHANGE(IDC_PLAYER_LIST, OnSelChange)
ON_CONTROL_RANGE(BN_CLICKED, IDC_PLAYER_REWIND, IDC_PLAYER_STOP, OnButton)
ON_CONTROL_RANGE(BN_CLICKED, IDC_PLAYER_FULL, IDC_PLAYER_QUARTER, OnSizeMode)
ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnToolTipText)
ON_MESSAGE(WM_PLAYER_STEP, OnPlayerStep)
END_MESSAGE_MAP()

namespace {

struct ToolText {
    UINT id;
    LPCWSTR text;
};

constexpr ToolText kToolTexts[] = {
    {IDC_PLAYER_REWIND, u"Rewind"},
    {IDC_PLAYER_STEP_BACK, u"Step Back"},
    {IDC_PLAYER_PLAY, u"Play"},
    {IDC_PLAYER_STEP_FORWARD, u"Step Forward"},
    {IDC_PLAYER_FAST_FORWARD, u"Fast Forward"},
    {IDC_PLAYER_STOP, u"Stop"},
};

// The controls that get a tool tip. Those without an entry in kToolTexts show the fallback text
// "Control" and their id.
constexpr UINT kToolIds[] = {IDC_PLAYER_REWIND,       IDC_PLAYER_STEP_BACK,    IDC_PLAYER_PLAY,
                             IDC_PLAYER_STEP_FORWARD, IDC_PLAYER_FAST_FORWARD, IDC_PLAYER_STOP,
                             IDC_PLAYER_FOLDER,       IDC_PLAYER_BROWSE,       IDC_PLAYER_LIST,
                             IDC_PLAYER_FULL,         IDC_PLAYER_HALF,         IDC_PLAYER_QUARTER};

bool EndsWithSeparator(const CString& path) {
    int n = path.GetLength();
    return n > 0 && (path[n - 1] == u'\\' || path[n - 1] == u'/');
}

// "D:\pics" becomes "D:\pics\", while "D:\" stays as it is. An empty folder would become the root
// of the current drive, so callers test for that first.
CString WithSeparator(const CString& folder) {
    return EndsWithSeparator(folder) ? folder : folder + u"\\";
}

// A player file: a name longer than its extension that ends in .jpg or .bmp, in any case.
bool IsPictureName(const CString& name) {
    if (name.GetLength() <= 4)
        return false;
    // Exactly four characters are compared, so "a.JPG" passes and "a.jpeg" does not.
    CString extension = name.Right(4);
    extension.MakeLower();
    return extension == u".jpg" || extension == u".bmp";
}

CString DesktopFolder() {
    WCHAR path[MAX_PATH] = {};
    // On failure the empty result leaves the file list empty, since FillList stops at an empty
    // folder.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOP, nullptr, SHGFP_TYPE_CURRENT, path)))
        return CString();
    return CString(path);
}

} // namespace

BOOL CPlayerCtrl::Create(CPlayer* pPlayer) {
    // Set before the window is created, because OnInitDialog and other handlers already run inside
    // Create.
    m_pPlayer = pPlayer;
    return CDialog::Create(IDD, pPlayer);
}

void CPlayerCtrl::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PLAYER_LIST, m_List);
}

BOOL CPlayerCtrl::OnInitDialog() {
    CDialog::OnInitDialog();
    m_strFolder = ReadPlayerFolder();
    if (m_strFolder.IsEmpty())
        m_strFolder = DesktopFolder();
    if (m_ToolTip.Create(this))
        AddToolTips();
    else
        AfxMessageBox(u"Could not create ToolTipCtrl");
    SetDlgItemText(IDC_PLAYER_FOLDER, m_strFolder);
    FillList();
    return TRUE;
}

void CPlayerCtrl::AddToolTips() {
    // Tools are added without a text of their own, so the tool tip asks for it through
    // OnToolTipText each time. Ids the dialog lacks are skipped.
    for (UINT id : kToolIds)
        if (CWnd* pControl = GetDlgItem(int(id)))
            m_ToolTip.AddTool(pControl);
    m_ToolTip.Activate(TRUE);
}

BOOL CPlayerCtrl::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    auto* pInfo = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
    UINT id = UINT(pNMHDR->idFrom);
    // With this flag idFrom holds the control's window handle instead of its id, so the id is
    // taken from the window.
    if (pInfo->uFlags & TTF_IDISHWND)
        id = UINT(::GetDlgCtrlID(reinterpret_cast<HWND>(pNMHDR->idFrom)));
    CString text;
    for (const ToolText& tool : kToolTexts)
        if (tool.id == id)
            text = tool.text;
    if (text.IsEmpty())
        text.Format(u"Control %d", int(id));
    // The tool tip reads the text after this handler has returned, so it must live in a member; a
    // local string would be gone by then.
    m_strToolTip = text;
    pInfo->lpszText = const_cast<LPWSTR>(LPCWSTR(m_strToolTip));
    *pResult = 0;
    return TRUE;
}

void CPlayerCtrl::OnDestroy() {
    // m_strFolder follows each edit of the folder box, so what is stored is the last text there,
    // whether or not such a folder exists.
    WritePlayerFolder(m_strFolder);
    CDialog::OnDestroy();
}

void CPlayerCtrl::FillList() {
    // Emptied first, so a folder that is empty or cannot be searched shows no files from the
    // previous one.
    m_List.ResetContent();
    if (m_strFolder.IsEmpty())
        return;
    // The folder is searched by its path: the process's current directory stays, as relative
    // capture names depend on it.
    CString pattern = WithSeparator(m_strFolder) + u"*";
    WIN32_FIND_DATAW found{};
    HANDLE hFind = FindFirstFileW(pattern, &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        if (IsPictureName(found.cFileName))
            m_List.AddString(found.cFileName);
    } while (FindNextFileW(hFind, &found));
    FindClose(hFind);
    // With nothing selected, the next step forward starts at the first file and a step back at the
    // last.
    m_List.SetCurSel(-1);
}

void CPlayerCtrl::ShowSelected() {
    int selected = m_List.GetCurSel();
    if (selected == LB_ERR || m_strFolder.IsEmpty() || !m_pPlayer)
        return;
    CString name;
    m_List.GetText(selected, name);
    CString path = WithSeparator(m_strFolder) + name;
    // SendMessage returns only after the player has handled the file, which keeps the local path
    // alive while it is in use.
    m_pPlayer->SendMessage(WM_PLAYER_FILE, 0, reinterpret_cast<LPARAM>(LPCWSTR(path)));
}

void CPlayerCtrl::OnBrowse() {
    CString folder;
    if (!BrowseForFolder(m_hWnd, folder))
        return;
    SetDlgItemText(IDC_PLAYER_FOLDER, folder);
    // Read back from the edit so that the member holds exactly what the box shows.
    GetDlgItemText(IDC_PLAYER_FOLDER, m_strFolder);
    FillList();
}

void CPlayerCtrl::OnFolderChange() {
    GetDlgItemText(IDC_PLAYER_FOLDER, m_strFolder);
    FillList();
}

void CPlayerCtrl::OnSelChange() {
    ShowSelected();
}

void CPlayerCtrl::OnButton(UINT nID) {
    if (!m_pPlayer)
        return;
    // The player's Run looks at its own button's check, so the state is copied over before the
    // click is passed on.
    if (nID == IDC_PLAYER_REWIND || nID == IDC_PLAYER_PLAY || nID == IDC_PLAYER_FAST_FORWARD)
        m_pPlayer->CheckDlgButton(int(nID), IsDlgButtonChecked(int(nID)));
    // Arrives as if the player's own button had been clicked, so both dialogs share one set of
    // handlers.
    m_pPlayer->SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                           reinterpret_cast<LPARAM>(m_pPlayer->GetDlgItem(int(nID))->m_hWnd));
}

void CPlayerCtrl::OnSizeMode(UINT nID) {
    if (m_pPlayer)
        m_pPlayer->SetSizeMode(nID);
}

// Moves the selection by one file and shows it. The result 0 means the list's end was reached and
// stops a timed run; an empty list gives 1, so a run goes on and picks up files once a folder has
// some.
LRESULT CPlayerCtrl::OnPlayerStep(WPARAM wParam, LPARAM) {
    int count = m_List.GetCount();
    if (count <= 0)
        return 1;
    int selected = m_List.GetCurSel();
    int next;
    if (wParam == PLAYER_STEP_NEXT) {
        if (selected == count - 1)
            return 0;
        // LB_ERR is -1, so without a selection this gives 0, the first file. In a list of 5, a
        // step from 3 gives 4, and the next one ends above with 0.
        next = selected + 1;
    } else if (wParam == PLAYER_STEP_PREVIOUS) {
        if (selected == 0)
            return 0;
        next = selected == LB_ERR ? count - 1 : selected - 1;
    } else {
        return 1;
    }
    m_List.SetCurSel(next);
    // SetCurSel sends no selection change notification, so the file has to be shown explicitly.
    ShowSelected();
    return 1;
}

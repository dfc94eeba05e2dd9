// The player dialog: its picture area and button row, the play controls and their timers, and
// the files its control dialog sends.
#include "player.h"

#include "player_messages.h"

BEGIN_MESSAGE_MAP(CPlayer, CDialog)
ON_WM_CLOSE()
ON_WM_TIMER()
ON_MESSAGE(WM_PLAYER_FILE, OnPlayerFile)
ON_BN_CLICKED(IDC_PLAYER_STOP, OnStop)
ON_BN_CLICKED(IDC_PLAYER_STEP_BACK, OnStepBack)
ON_BN_CLICKED(IDC_PLAYER_STEP_FORWARD, OnStepForward)
ON_BN_CLICKED(IDC_PLAYER_REWIND, OnRewind)
ON_BN_CLICKED(IDC_PLAYER_PLAY, OnPlay)
ON_BN_CLICKED(IDC_PLAYER_FAST_FORWARD, OnFastForward)
END_MESSAGE_MAP()

namespace {

// Timer 0 steps back, timer 1 forward.
enum : UINT_PTR { TIMER_REWIND = 0, TIMER_FORWARD = 1 };

// Pixels around the picture and the button row, and the smallest gap between two buttons.
constexpr int kMargin = 5;

// The row from left to right: LayOutButtons places each button by its index here.
constexpr UINT kButtons[] = {IDC_PLAYER_REWIND,       IDC_PLAYER_STEP_BACK,    IDC_PLAYER_PLAY,
                             IDC_PLAYER_STEP_FORWARD, IDC_PLAYER_FAST_FORWARD, IDC_PLAYER_STOP};
constexpr int kButtonCount = int(std::size(kButtons));

// The window rectangle a client rectangle needs with the window's styles.
CRect WindowRectFor(const CWnd& wnd, CRect client) {
    ::AdjustWindowRectEx(&client, wnd.GetStyle(), FALSE, wnd.GetExStyle());
    return client;
}

// A child's rectangle in its parent's client coordinates.
CRect ChildRect(const CWnd& parent, const CWnd& child) {
    CRect rect;
    child.GetWindowRect(&rect);
    parent.ScreenToClient(&rect);
    return rect;
}

} // namespace

// The decoder is initialised here and freed in the destructor, so it outlasts the dialog window.
CPlayer::CPlayer(CSize imageSize) : CDialog(IDD), m_ImageSize(imageSize) {
    ijlInit(&m_Jpeg);
}

CPlayer::~CPlayer() {
    // The control dialog goes first because it holds a plain pointer to this player and sends
    // messages to it.
    if (m_pCtrl && m_pCtrl->m_hWnd)
        m_pCtrl->DestroyWindow();
    m_pCtrl.reset();
    if (m_hWnd)
        DestroyWindow();
    ijlFree(&m_Jpeg);
}

BOOL CPlayer::Create(CWnd* pParent) {
    return CDialog::Create(IDD, pParent);
}

BOOL CPlayer::OnInitDialog() {
    CDialog::OnInitDialog();
    // The view must be attached before SetImageSize below, which only records the size while the
    // view has no window.
    m_View.SubclassDlgItem(IDC_PLAYER_VIEW, this);
    m_pCtrl = std::make_unique<CPlayerCtrl>();
    if (m_pCtrl->Create(this)) {
        ::CheckRadioButton(m_pCtrl->m_hWnd, IDC_PLAYER_FULL, IDC_PLAYER_QUARTER, int(m_nSizeMode));
        m_pCtrl->ShowWindow(SW_SHOW);
    }
    SetImageSize(m_ImageSize.cx, m_ImageSize.cy);
    return TRUE;
}

void CPlayer::SetImageSize(int nWidth, int nHeight) {
    m_ImageSize = CSize(nWidth, nHeight);
    if (!m_View.m_hWnd)
        return;
    CRect picture = WindowRectFor(m_View, CRect(0, 0, nWidth, nHeight));
    // Adding borders can make left and top negative. With left at -2 the shift is 5 + 2 = 7, which
    // puts the outer edge at 5.
    picture.OffsetRect(kMargin - picture.left, kMargin - picture.top);
    m_View.MoveWindow(&picture);
    CSize client(picture.right + kMargin, picture.bottom + kMargin);
    CWnd* pFirst = GetDlgItem(IDC_PLAYER_REWIND);
    // The button's own style: its parent is still hidden while the dialog initialises.
    if (pFirst && (pFirst->GetStyle() & WS_VISIBLE)) {
        LayOutButtons(picture);
        CRect last = ChildRect(*this, *GetDlgItem(IDC_PLAYER_STOP));
        client = CSize(last.right + kMargin, last.bottom + kMargin);
    }
    CRect window = WindowRectFor(*this, CRect(CPoint(0, 0), client));
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Spreads the row over the picture's width, using the first button's width for every step. Six
// buttons 75 wide under a 640 picture leave (640 - 450) / 5 = 38 between them; under a 320 picture
// the result is negative, so kMargin applies and the row runs wider than the picture.
void CPlayer::LayOutButtons(const CRect& picture) {
    CRect first = ChildRect(*this, *GetDlgItem(IDC_PLAYER_REWIND));
    const int width = first.Width();
    const int gap =
        std::max(kMargin, (picture.Width() - kButtonCount * width) / (kButtonCount - 1));
    const int top = picture.bottom + kMargin;
    for (int i = 0; i < kButtonCount; ++i) {
        CWnd* pButton = GetDlgItem(int(kButtons[i]));
        CRect rect = ChildRect(*this, *pButton);
        pButton->MoveWindow(picture.left + i * (width + gap), top, width, rect.Height());
    }
}

// The mode is kept even without a picture, and OnPlayerFile applies it when one arrives. A 1920 x
// 1080 picture gives an area of 960 x 540 at half and 480 x 270 at quarter.
void CPlayer::SetSizeMode(UINT nMode) {
    m_nSizeMode = nMode;
    if (!m_Picture.GetSafeHandle())
        return;
    const int divisor = nMode == IDC_PLAYER_HALF ? 2 : nMode == IDC_PLAYER_QUARTER ? 4 : 1;
    SetImageSize(m_PictureSize.cx / divisor, m_PictureSize.cy / divisor);
    m_View.RedrawWindow();
}

LRESULT CPlayer::OnPlayerFile(WPARAM wParam, LPARAM lParam) {
    if (wParam != 0 || !lParam)
        return 0;
    // lParam points to the sender's path, which is valid only during the send, so it is copied.
    CString path(reinterpret_cast<LPCWSTR>(lParam));
    CString extension = path.Right(4);
    extension.MakeLower();
    if (extension == u".jpg")
        LoadJpegFile(path);
    else if (extension == u".bmp")
        LoadBitmapFile(path);
    // This runs after a failed load too, handing the view the picture that was kept.
    m_View.SetPicture(GetPicture(), m_PictureSize);
    SetSizeMode(m_nSizeMode);
    // SetSizeMode returns before its own redraw when there is no picture, so the view is redrawn
    // here as well.
    m_View.RedrawWindow();
    return 0;
}

// The control dialog uses the same button ids, so one call keeps both windows' checks alike.
void CPlayer::SetCheck(UINT nButton, int nCheck) {
    CheckDlgButton(int(nButton), UINT(nCheck));
    if (m_pCtrl && m_pCtrl->m_hWnd)
        m_pCtrl->CheckDlgButton(int(nButton), UINT(nCheck));
}

// m_nButton tells which timer is running, so it is read before it becomes IDC_PLAYER_STOP. Calling
// this while already stopped kills no timer and just clears the checks again.
void CPlayer::OnStop() {
    if (m_nButton == IDC_PLAYER_REWIND)
        KillTimer(TIMER_REWIND);
    else if (m_nButton == IDC_PLAYER_PLAY || m_nButton == IDC_PLAYER_FAST_FORWARD)
        KillTimer(TIMER_FORWARD);
    for (UINT button : {IDC_PLAYER_REWIND, IDC_PLAYER_PLAY, IDC_PLAYER_FAST_FORWARD})
        SetCheck(button, BST_UNCHECKED);
    m_nButton = IDC_PLAYER_STOP;
}

void CPlayer::OnStepBack() {
    OnStop();
    // Posted, not sent: a single step has no use for the result that OnTimer waits for.
    if (m_pCtrl && m_pCtrl->m_hWnd)
        m_pCtrl->PostMessage(WM_PLAYER_STEP, PLAYER_STEP_PREVIOUS);
}

void CPlayer::OnStepForward() {
    OnStop();
    if (m_pCtrl && m_pCtrl->m_hWnd)
        m_pCtrl->PostMessage(WM_PLAYER_STEP, PLAYER_STEP_NEXT);
}

void CPlayer::Run(UINT nButton, UINT_PTR nTimer, UINT nElapse) {
    // The check is read before OnStop clears it, then put back. A button that is now unchecked was
    // clicked to end its run, so no timer starts.
    const int check = int(IsDlgButtonChecked(int(nButton)));
    OnStop();
    SetCheck(nButton, check);
    if (check != BST_CHECKED)
        return;
    SetTimer(nTimer, nElapse);
    m_nButton = nButton;
}

void CPlayer::OnRewind() {
    Run(IDC_PLAYER_REWIND, TIMER_REWIND, 1);
}

void CPlayer::OnPlay() {
    // 40 ms asks for up to 25 pictures a second. The 1 ms of rewind and fast forward is raised by
    // Windows to its shortest timer period.
    Run(IDC_PLAYER_PLAY, TIMER_FORWARD, 40);
}

void CPlayer::OnFastForward() {
    Run(IDC_PLAYER_FAST_FORWARD, TIMER_FORWARD, 1);
}

void CPlayer::OnTimer(UINT_PTR nIDEvent) {
    if ((nIDEvent != TIMER_REWIND && nIDEvent != TIMER_FORWARD) || m_bStepping)
        return;
    const WPARAM direction = nIDEvent == TIMER_REWIND ? PLAYER_STEP_PREVIOUS : PLAYER_STEP_NEXT;
    m_bStepping = true;
    // Sent, so the picture is loaded before the result comes back. A 0 means the end of the list,
    // and a missing control dialog counts the same: both stop the run and release the button.
    const bool stepped =
        m_pCtrl && m_pCtrl->m_hWnd && m_pCtrl->SendMessage(WM_PLAYER_STEP, direction) != 0;
    m_bStepping = false;
    if (!stepped)
        OnStop();
}

// Only the windows go here; the control object stays until the destructor, which is why its m_hWnd
// is tested before each use.
void CPlayer::OnClose() {
    if (m_pCtrl && m_pCtrl->m_hWnd)
        m_pCtrl->DestroyWindow();
    DestroyWindow();
}

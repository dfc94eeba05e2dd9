// CFloatingDlg: creation from the profile's placement, the placement written back at destruction,
// showing onto a monitor, closing into hiding, and the notifications to the owner.
#include "floating_dlg.h"

#include <algorithm>
#include <cstring>
#include <memory>

IMPLEMENT_DYNAMIC(CFloatingDlg, CDialog)

BEGIN_MESSAGE_MAP(CFloatingDlg, CDialog)
VELM_MSG_ENTRY(WM_NCLBUTTONDOWN, 0, 0, 0, self->OnNcLButtonDown(UINT(d.wParam), CPoint(d.lParam));
               return TRUE;)
VELM_MSG_ENTRY(WM_NCCREATE, 0, 0, 0,
               *d.pResult = self->OnNcCreate(reinterpret_cast<LPCREATESTRUCT>(d.lParam));
               return TRUE;)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

namespace {

constexpr LPCTSTR kSection = u"FloatingWindows";
static_assert(sizeof(WINDOWPLACEMENT) == 44, "the profile holds the 44-byte record");

// Non-client hit-test codes: the caption and the sizing borders.
constexpr UINT kHitCaption = 2;
constexpr UINT kHitSizeFirst = 10;
constexpr UINT kHitSizeLast = 17;

constexpr UINT ShowCommand(BOOL bVisible) {
    return bVisible ? SW_SHOW : SW_HIDE;
}

// Window positions travel in 16 bits (WM_MOVE, WM_WINDOWPOSCHANGED's points).
constexpr int64_t kLowestPosition = -32768;
constexpr int64_t kHighestPosition = 32767;

} // namespace

void EnsureOnMonitor(CWnd* pWnd) {
    CRect rect;
    pWnd->GetWindowRect(&rect);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info))
        return;
    const RECT& work = info.rcWork;
    // With a work area from 0 to 1920, a window 300 wide at 1800 moves to 1620. The maximum is
    // applied last, so a window wider than the area keeps its left edge in view; the same holds
    // for the top.
    int left = std::max(work.left, std::min(rect.left, work.right - rect.Width()));
    int top = std::max(work.top, std::min(rect.top, work.bottom - rect.Height()));
    pWnd->SetWindowPos(nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CRect MovedToStoredPosition(const CRect& rect, const RECT& stored) {
    const int64_t left = std::clamp<int64_t>(stored.left, kLowestPosition, kHighestPosition);
    const int64_t top = std::clamp<int64_t>(stored.top, kLowestPosition, kHighestPosition);
    // Differences and sums are taken in 64 bits. With the size held to 65536, the far edge reaches
    // at most 98303 and fits an int.
    const int64_t width = int64_t(rect.right) - rect.left;
    const int64_t height = int64_t(rect.bottom) - rect.top;
    return CRect(int(left), int(top), int(left + std::clamp<int64_t>(width, 0, 0x10000)),
                 int(top + std::clamp<int64_t>(height, 0, 0x10000)));
}

CFloatingDlg::CFloatingDlg(UINT nIDTemplate, BOOL bVisible, int nShowState, int nVisibilityCode)
    : CDialog(nIDTemplate), m_bVisible(bVisible), m_nShowState(nShowState),
      m_nVisibilityCode(nVisibilityCode) {}

CString CFloatingDlg::ProfileEntry() const {
    // The entry is the runtime class name, so a panel class needs its own dynamic declaration to
    // be stored apart from its base.
    return CString(GetRuntimeClass()->m_lpszClassName);
}

BOOL CFloatingDlg::Create(CWnd* pParent) {
    if (!CDialog::Create(GetID(), pParent))
        return FALSE;

    LPBYTE stored = nullptr;
    UINT bytes = 0;
    CWinApp* app = AfxGetApp();
    if (app)
        app->GetProfileBinary(kSection, ProfileEntry(), &stored, &bytes);
    // GetProfileBinary allocates the buffer with new[] and leaves it to the caller.
    std::unique_ptr<BYTE[]> owned(stored);

    // A missing or short record falls through to the first-run case below.
    if (stored && bytes >= sizeof(WINDOWPLACEMENT)) {
        WINDOWPLACEMENT placement;
        std::memcpy(&placement, stored, sizeof(placement));
        CRect rect;
        GetWindowRect(&rect);
        // SetWindowPlacement needs the right length, whatever the record held. Only the stored
        // corner is used; the size stays that of the new window, so a changed template takes
        // effect.
        placement.length = sizeof(placement);
        placement.rcNormalPosition = MovedToStoredPosition(rect, placement.rcNormalPosition);
        if (m_nShowState != 0)
            placement.showCmd = ShowCommand(m_nShowState > 0);
        SetWindowPlacement(&placement);
    } else {
        // m_bVisible is settled before ShowWindow, so OnShowWindow sees no change and sends no
        // visibility code.
        if (m_nShowState != 0)
            m_bVisible = m_nShowState > 0;
        ShowWindow(ShowCommand(m_bVisible));
    }
    // The stored record may have shown or hidden the panel, so the flag is taken from the window
    // itself.
    m_bVisible = IsWindowVisible();
    return TRUE;
}

void CFloatingDlg::NotifyParent(WORD nCode) {
    HWND target = m_hOwner ? m_hOwner : m_hParent;
    if (target)
        ::SendMessageW(target, WM_COMMAND, MAKEWPARAM(GetID(), nCode),
                       reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CFloatingDlg::OnNcCreate(LPCREATESTRUCT) {
    // Taken at the first creation messages, so NotifyParent has a target while the dialog is still
    // being set up. Default's result must be returned, since FALSE ends the creation.
    m_hParent = ::GetParent(m_hWnd);
    m_hOwner = ::GetWindow(m_hWnd, GW_OWNER);
    return BOOL(Default());
}

void CFloatingDlg::OnNcLButtonDown(UINT nHitTest, CPoint) {
    bool frame = nHitTest == kHitCaption || (nHitTest >= kHitSizeFirst && nHitTest <= kHitSizeLast);
    HWND owner = m_hOwner ? m_hOwner : m_hParent;
    // The owner's top-level window is activated before Default, which runs the whole move or
    // resize and returns only when it ends.
    if (frame && owner)
        ::SetActiveWindow(CWnd::FromHandle(owner)->GetTopLevelParent()->m_hWnd);
    Default();
}

void CFloatingDlg::OnClose() {
    // The base handler is not called, so the window survives and can be shown again. The flag
    // changes before the code is sent: showing and closing send the same code, and m_bVisible
    // tells them apart.
    m_bVisible = FALSE;
    ShowWindow(SW_HIDE);
    if (m_nVisibilityCode >= 0)
        NotifyParent(WORD(m_nVisibilityCode));
}

void CFloatingDlg::OnDestroy() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    CWinApp* app = AfxGetApp();
    if (app && GetWindowPlacement(&placement)) {
        // GetWindowPlacement does not report a hidden window, so the flag supplies the state. Only
        // OnClose clears it after creation, so a panel hidden along with its minimised owner is
        // still stored as shown.
        placement.showCmd = ShowCommand(m_bVisible);
        app->WriteProfileBinary(kSection, ProfileEntry(), reinterpret_cast<LPBYTE>(&placement),
                                sizeof(placement));
    }
    CDialog::OnDestroy();
}

// Only a hidden-to-shown change notifies: an owner restored from minimised shows its panels
// again without the user asking for anything.
void CFloatingDlg::OnShowWindow(BOOL bShow, UINT) {
    Default();
    if (!bShow)
        return;
    // Checked at each show, because the stored place may lie on a monitor that is no longer there.
    EnsureOnMonitor(this);
    BOOL bWasVisible = m_bVisible;
    m_bVisible = TRUE;
    if (!bWasVisible && m_nVisibilityCode >= 0)
        NotifyParent(WORD(m_nVisibilityCode));
}

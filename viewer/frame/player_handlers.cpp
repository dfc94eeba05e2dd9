// "Play Files": the still-image player, one at a time, among the main window's floating windows.
#include "frame/main_frame.h"

#include "panels/player/player.h"

void CMainFrame::OnPlayFiles() {
    if (m_pPlayer && m_pPlayer->m_hWnd) {
        ::SetWindowPos(m_pPlayer->m_hWnd, HWND_TOP, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        return;
    }
    if (m_pPlayer) { // closed: its window is gone, the object stayed
        m_FloatingWindows.erase(m_hPlayerWnd);
        m_pPlayer.reset();
    }
    CRect view;
    m_wndView.GetWindowRect(&view);
    m_pPlayer = std::make_unique<CPlayer>(view.Size());
    if (!m_pPlayer->Create(this))
        return;
    m_pPlayer->ShowWindow(SW_SHOW);
    m_hPlayerWnd = m_pPlayer->m_hWnd;
    AddFloatingWindow(m_hPlayerWnd);
}

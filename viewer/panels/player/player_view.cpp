// The player's picture: halftone stretching of the whole bitmap onto the whole window.
#include "player_view.h"

BEGIN_MESSAGE_MAP(CPlayerView, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CPlayerView::SetPicture(HBITMAP hPicture, CSize size) {
    m_hPicture = hPicture;
    m_PictureSize = size;
}

BOOL CPlayerView::OnEraseBkgnd(CDC* pDC) {
    // The picture covers the window; without one the static's background stays.
    return m_hPicture ? TRUE : CWnd::OnEraseBkgnd(pDC);
}

void CPlayerView::OnPaint() {
    CPaintDC dc(this);
    if (!m_hPicture)
        return;
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc))
        return;
    HGDIOBJ previous = memory.SelectObject(m_hPicture);
    CRect client;
    GetClientRect(&client);
    dc.SetStretchBltMode(HALFTONE);
    dc.StretchBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, m_PictureSize.cx,
                  m_PictureSize.cy, SRCCOPY);
    memory.SelectObject(previous);
}

// CPlayerView: the player's picture window, the dialog's static control subclassed; it
// stretches the current picture over its whole client area.
#pragma once

#include <afxwin.h>

class CPlayerView : public CWnd {
public:
    // The picture to show (null for none) and its size in pixels; the bitmap stays the caller's.
    void SetPicture(HBITMAP hPicture, CSize size);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    HBITMAP m_hPicture = nullptr;
    CSize m_PictureSize;
};

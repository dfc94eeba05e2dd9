// TalOverlayImage: a bitmap and two strings, partly transparent, that drift and bounce across
// the live view. Configured only in the profile section "Overlay"; off unless IsEnable is set.
#pragma once

#include <afxwin.h>

class TalOverlayImage {
public:
    // Reads the profile; the other values only when IsEnable is set.
    TalOverlayImage();
    ~TalOverlayImage();
    TalOverlayImage(const TalOverlayImage&) = delete;
    TalOverlayImage& operator=(const TalOverlayImage&) = delete;

    BOOL IsEnable() const { return m_bEnable; }
    // The visible part of the view, in which the overlay moves.
    const CRect& GetBounds() const { return m_rcBounds; }
    void SetBounds(const CRect& rcBounds) { m_rcBounds = rcBounds; }

    // One animation step.
    void Step();
    void Draw(HDC hdc);

    BOOL m_bEnable = FALSE;
    CString m_strImagePath;
    HBITMAP m_hBitmap = nullptr;
    CSize m_sizeImage{0, 0};
    BOOL m_bImageEnable = FALSE;
    BYTE m_nImageAlpha = 64;
    CPoint m_ptImageStep{2, 1}; // dx, dy per step
    CPoint m_ptImage{100, 100};
    BOOL m_bStringEnable = FALSE;
    CString m_strValue{u"Welcome to Bramel!"};
    CString m_strValue2{u"Welcome to Bramel2!"};
    CString m_strFontFace{u"Times New Roman"};
    int m_nFontSize = 24;
    int m_nTextWidth = 0;
    int m_nLine1Height = 0;
    int m_nLine2Height = 0;
    BYTE m_nTextAlpha = 64;
    CPoint m_ptTextStep{-2, -1};
    CPoint m_ptText{100, 200};
    CRect m_rcBounds{0, 0, 0, 0};

private:
    void ReadProfile();
    void MeasureStrings();
};

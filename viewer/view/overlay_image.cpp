/*
 * Loads the overlay's settings, bitmap and text sizes once, in the constructor, then animates and
 * paints from those members. Step moves the image and the text block separately inside m_rcBounds;
 * Draw paints them at the positions Step left and moves nothing itself. Without IsEnable both
 * return at once and no bitmap is loaded. An enabled object measures its text with GDI+ while it
 * is constructed, so GDI+ must be started before that.
 */
#include "view/overlay_image.h"

#include <gdiplus.h>

#include <algorithm>

namespace {

const WCHAR kSection[] = u"Overlay";

// One coordinate's step: the step turns back instead of leaving [low, high] with `size`.
void Bounce(LONG& position, LONG& step, int size, LONG low, LONG high) {
    // A refused step only flips the sign; the position moves on the next call. With high 640, size
    // 100, position 539 and step 2, 541 + 100 exceeds 640, so the step becomes -2 and the next
    // call gives 537. In a range smaller than size, every step is refused and the position stays
    // put.
    const LONG next = position + step;
    if (next + size > high || next < low)
        step = -step;
    else
        position = next;
}

} // namespace

TalOverlayImage::TalOverlayImage() {
    m_bEnable = AfxGetApp()->GetProfileInt(kSection, u"IsEnable", 0) != 0;
    if (!m_bEnable)
        return;
    // Must come first: LoadImageW needs the path, MeasureStrings the strings and font.
    ReadProfile();
    m_hBitmap = static_cast<HBITMAP>(LoadImageW(nullptr, m_strImagePath, IMAGE_BITMAP, 0, 0,
                                                LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (m_hBitmap) {
        // With biBitCount left at zero and no buffer, GetDIBits only fills in the header, which
        // holds the size.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        HDC hdc = CreateCompatibleDC(nullptr);
        if (GetDIBits(hdc, m_hBitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS))
            m_sizeImage = CSize(info.bmiHeader.biWidth, std::abs(info.bmiHeader.biHeight));
        DeleteDC(hdc);
    }
    MeasureStrings();
}

TalOverlayImage::~TalOverlayImage() {
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
}

void TalOverlayImage::ReadProfile() {
    CWinApp* pApp = AfxGetApp();
    // Both parts show by default once the overlay is on.
    m_bImageEnable = pApp->GetProfileInt(kSection, u"IsImageEnable", 1) != 0;
    m_strImagePath = pApp->GetProfileString(kSection, u"ImagePath", u"");
    // Used as opacity: 0 is invisible, 255 opaque. The cast keeps the low byte, so 256 becomes 0.
    m_nImageAlpha = BYTE(pApp->GetProfileInt(kSection, u"ImageTransp", 64));
    m_bStringEnable = pApp->GetProfileInt(kSection, u"IsStringEnable", 1) != 0;
    // The member's current value is the default, so a missing entry keeps the initial text.
    m_strValue = pApp->GetProfileString(kSection, u"StringValue", m_strValue);
    m_strValue2 = pApp->GetProfileString(kSection, u"StringValue2", m_strValue2);
    m_strFontFace = pApp->GetProfileString(kSection, u"FontFace", m_strFontFace);
    m_nFontSize = int(pApp->GetProfileInt(kSection, u"FontSize", 24));
    m_nTextAlpha = BYTE(pApp->GetProfileInt(kSection, u"StringTransp", 64));
}

void TalOverlayImage::MeasureStrings() {
    HDC hdc = CreateCompatibleDC(nullptr);
    {
        // The inner block destroys the GDI+ objects before their DC is deleted.
        Gdiplus::Graphics graphics(hdc);
        Gdiplus::Font font(m_strFontFace, Gdiplus::REAL(m_nFontSize), Gdiplus::FontStyleRegular,
                           Gdiplus::UnitPixel);
        const Gdiplus::RectF layout(0, 0, 1000, 1000);
        Gdiplus::RectF box1, box2;
        graphics.MeasureString(m_strValue, -1, &font, layout, &box1);
        graphics.MeasureString(m_strValue2, -1, &font, layout, &box2);
        m_nTextWidth = int(std::max(box1.Width, box2.Width));
        m_nLine1Height = int(box1.Height);
        m_nLine2Height = int(box2.Height);
    }
    DeleteDC(hdc);
}

void TalOverlayImage::Step() {
    if (!m_bEnable)
        return;
    const CRect& b = m_rcBounds;
    Bounce(m_ptImage.x, m_ptImageStep.x, m_sizeImage.cx, b.left, b.right);
    Bounce(m_ptImage.y, m_ptImageStep.y, m_sizeImage.cy, b.top, b.bottom);
    Bounce(m_ptText.x, m_ptTextStep.x, m_nTextWidth, b.left, b.right);
    Bounce(m_ptText.y, m_ptTextStep.y, m_nLine1Height + m_nLine2Height, b.top, b.bottom);
}

void TalOverlayImage::Draw(HDC hdc) {
    if (!m_bEnable)
        return;
    if (m_bStringEnable) {
        Gdiplus::Graphics graphics(hdc);
        Gdiplus::SolidBrush brush(Gdiplus::Color(m_nTextAlpha, 255, 0, 0));
        // Keep this the same as the font in MeasureStrings, whose heights place the second line.
        Gdiplus::Font font(m_strFontFace, Gdiplus::REAL(m_nFontSize), Gdiplus::FontStyleRegular,
                           Gdiplus::UnitPixel);
        graphics.DrawString(m_strValue, -1, &font,
                            Gdiplus::PointF(Gdiplus::REAL(m_ptText.x), Gdiplus::REAL(m_ptText.y)),
                            &brush);
        graphics.DrawString(
            m_strValue2, -1, &font,
            Gdiplus::PointF(Gdiplus::REAL(m_ptText.x), Gdiplus::REAL(m_ptText.y + m_nLine1Height)),
            &brush);
    }
    // Painted after the text, so the image blends over it where they overlap.
    if (m_bImageEnable && m_hBitmap) {
        HDC hImage = CreateCompatibleDC(hdc);
        HGDIOBJ hOld = SelectObject(hImage, m_hBitmap);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, m_nImageAlpha, 0};
        AlphaBlend(hdc, m_ptImage.x, m_ptImage.y, m_sizeImage.cx, m_sizeImage.cy, hImage, 0, 0,
                   m_sizeImage.cx, m_sizeImage.cy, blend);
        // The destructor can't delete a bitmap that is still selected into a DC.
        SelectObject(hImage, hOld);
        DeleteDC(hImage);
    }
}

// What a cell of the hex dump shows: headers with 1-based numbers, data cells with the pixel's
// three components in hexadecimal on the pixel's own colour.
#include "panels/hex_dump/hex_dump_dlg.h"

#include "frame/main_frame.h"
#include "view/child_view.h"

#include <cmath>

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

struct CellTexts {
    const char16_t* text;
    const char16_t* tip;
    const char16_t* blank; // no pixel there
};

// The format indexes the table directly, so the rows must stay in the numeric order of the
// PIXEL_FORMAT constants; a value beyond the table gives null.
const CellTexts* TextsOf(DWORD nFormat) {
    static const CellTexts kTexts[] = {
        {u"Y  %03X\nCr %03X\nCb %03X", u"Y : %03Xh = %d\nCr: %03Xh = %d\nCb: %03Xh = %d",
         u"Y     \nCr    \nCb    "},
        {u"Y  %02X\nCr %02X\nCb %02X", u"Y : %02Xh = %d\nCr: %02Xh = %d\nCb: %02Xh = %d",
         u"Y   \nCr  \nCb  "},
        {u"R %02X\nG %02X\nB %02X", u"R: %02Xh = %d\nG: %02Xh = %d\nB: %02Xh = %d",
         u"R  \nG  \nB  "},
    };
    return nFormat < std::size(kTexts) ? &kTexts[nFormat] : nullptr;
}

// White text on dark pixels, black on bright ones.
COLORREF TextColour(DWORD nFormat, int a, int b, int d) {
    switch (nFormat) {
    case PIXEL_FORMAT_YCRCB_20BIT:
        return a <= 512 ? kWhite : kBlack;
    case PIXEL_FORMAT_YCRCB_16BIT:
        return a <= 128 ? kWhite : kBlack;
    default:
        // The weights add up to 1, so the result stays within 0..255 like the components. Pure red
        // gives 125 and takes white text, pure green gives 211 and takes black.
        return int(std::sqrt(0.241 * a * a + 0.691 * b * b + 0.068 * d * d)) <= 128 ? kWhite
                                                                                    : kBlack;
    }
}

COLORREF PixelColour(const CFrameHolder& holder, int a, int b, int d) {
    // The table is handed over only while it is enabled; RGB pixels are shown without it.
    const ORVSDI_LUT* pLut = holder.m_bLutEnabled ? &holder.m_Lut : nullptr;
    switch (holder.m_CameraData.PixelFormat) {
    case PIXEL_FORMAT_YCRCB_20BIT:
        return ORVSDI_YCrCb10ToRGB(DWORD(a), DWORD(b), DWORD(d), &holder.m_Csc, pLut);
    case PIXEL_FORMAT_YCRCB_16BIT:
        return ORVSDI_YCrCb8ToRGB(DWORD(a & 0xFF), DWORD(b & 0xFF), DWORD(d & 0xFF), &holder.m_Csc,
                                  pLut);
    default:
        return RGB(a, b, d);
    }
}

} // namespace

BOOL CHexDumpDlg::GetCellInfo(GV_DISPINFO* pDispInfo) {
    GV_ITEM& item = pDispInfo->item;
    // The corner cell keeps what the grid put in.
    if (item.row == 0 && item.col == 0)
        return TRUE;
    if (item.row == 0 || item.col == 0) {
        item.strText.Format(u"%d", item.row == 0 ? item.col : item.row);
        item.lfFont.lfWeight = FW_BOLD;
        item.strTipText.Empty();
        return TRUE;
    }
    // Row 0 and column 0 are headers, so the cell at row 5, column 3 is the pixel x = 2, y = 4.
    const LONGLONG v = m_pView->GetPixelValue(CPoint(item.col - 1, item.row - 1));
    // DrawText ignores line breaks under DT_SINGLELINE, and the cell texts have three lines.
    item.nFormat = (item.nFormat & ~UINT(DT_SINGLELINE)) | DT_WORDBREAK;
    item.crFgClr = kWhite;
    item.crBkClr = kBlack;
    const CFrameHolder& holder = m_pView->MainFrame()->m_Holder;
    const DWORD nFormat = holder.m_CameraData.PixelFormat;
    const CellTexts* pTexts = TextsOf(nFormat);
    if (!pTexts)
        return TRUE;
    // -1 must be caught before unpacking, where it would read as three components of FFFFh.
    if (v == -1) {
        item.strText = pTexts->blank;
        item.strTipText.Empty();
        return TRUE;
    }
    // Sixteen bits per component, the first one lowest: 003000200010h gives a = 10h, b = 20h, d =
    // 30h.
    const int a = int(v & 0xFFFF), b = int((v >> 16) & 0xFFFF), d = int((v >> 32) & 0xFFFF);
    item.strText.Format(pTexts->text, a, b, d);
    // The tip prints each component twice, in hexadecimal and in decimal.
    item.strTipText.Format(pTexts->tip, a, a, b, b, d, d);
    item.crBkClr = PixelColour(holder, a, b, d);
    item.crFgClr = TextColour(nFormat, a, b, d);
    return TRUE;
}

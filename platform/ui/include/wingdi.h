/* GDI: device contexts, bitmaps, pens and brushes drawn through Qt. Handles are entries of the
 * process handle table; a stale or wrong-typed handle fails, it never crashes. */
#pragma once

#include "velm_bitmapinfo.h"
#include "windows.h"

VELM_DECLARE_HANDLE(HDC);
VELM_DECLARE_HANDLE(HBITMAP);
VELM_DECLARE_HANDLE(HPEN);
VELM_DECLARE_HANDLE(HFONT);
typedef void* HGDIOBJ;
typedef DWORD COLORREF;

#define RGB(r, g, b)                                                                               \
    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

#define HGDI_ERROR ((HGDIOBJ)(LONG_PTR)-1)
#define CLR_INVALID 0xFFFFFFFF

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

#define MM_TEXT 1

#define SRCCOPY 0x00CC0020
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_DELETESCANS COLORONCOLOR

#define DIB_RGB_COLORS 0

#define TRANSPARENT 1
#define OPAQUE 2

/* GetStockObject: the brush that paints nothing. */
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH

#define LF_FACESIZE 32
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4

typedef struct tagLOGFONTW {
    LONG lfHeight; /* < 0: character height in pixels; > 0: cell height */
    LONG lfWidth;
    LONG lfEscapement; /* tenths of a degree, counter-clockwise */
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

typedef struct _BLENDFUNCTION {
    BYTE BlendOp; /* AC_SRC_OVER */
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat; /* AC_SRC_ALPHA: the source's pixels carry premultiplied alpha */
} BLENDFUNCTION, *PBLENDFUNCTION;

#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)

#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_ADJUST 0x2000

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000

#include "velm_user_gui.h" /* SIZE */

VELM_EXTERN_C_BEGIN

/* A window's client area, drawable from any thread; what is drawn shows without WM_PAINT. */
VELM_API HDC WINAPI GetDC(HWND hWnd);
VELM_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);

/* A memory DC holds a 1 x 1 bitmap until one is selected. */
VELM_API HDC WINAPI CreateCompatibleDC(HDC hdc);
VELM_API BOOL WINAPI DeleteDC(HDC hdc);
/* 32-bit XRGB, black. */
VELM_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
/* 32 bits per pixel only; *ppvBits gets the pixels in the header's row order (bottom-up for a
 * positive height), 4 bytes per pixel, B G R X. */
VELM_API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage,
                                         void** ppvBits, HANDLE hSection, DWORD offset);
/* Returns the object of the same kind that was selected, or NULL (HGDI_ERROR for a bitmap that
 * another DC holds). */
VELM_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
/* FALSE for a stale handle or an object a DC holds. */
VELM_API BOOL WINAPI DeleteObject(HGDIOBJ ho);
VELM_API DWORD WINAPI GetObjectType(HGDIOBJ h);

VELM_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
/* NULL_BRUSH; NULL for the objects not provided. */
VELM_API HGDIOBJ WINAPI GetStockObject(int i);
/* Width 0 is one pixel whatever the scaling. */
VELM_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);

/* Pixel heights; faces without a font of their own are drawn in DejaVu Sans;
 * NONANTIALIASED_QUALITY draws glyphs without grey pixels. */
VELM_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
/* Text at (x, y), the top left of its cell, in the text colour; OPAQUE fills the cell first. */
VELM_API BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
VELM_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
VELM_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
VELM_API int WINAPI SetBkMode(HDC hdc, int mode);

VELM_API int WINAPI SetStretchBltMode(HDC hdc, int mode);
VELM_API int WINAPI GetStretchBltMode(HDC hdc);
VELM_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);

/* DIBs of 24 or 32 bits, BI_RGB. A header that is malformed, or that describes more than
 * 2^31 - 1 bytes of pixels, is refused (0, ERROR_INVALID_PARAMETER) before any pixel is read. */
VELM_API int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc,
                                      int ySrc, UINT StartScan, UINT cLines, const void* lpvBits,
                                      const BITMAPINFO* lpbmi, UINT ColorUse);
VELM_API int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight,
                                  int xSrc, int ySrc, int SrcWidth, int SrcHeight,
                                  const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                                  DWORD rop);
VELM_API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1,
                            DWORD rop);
/* HALFTONE averages the source pixels; COLORONCOLOR (and the rest) takes the nearest one. */
VELM_API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                                int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);

VELM_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
VELM_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
/* Draws from the current position up to, not including, (x, y). */
VELM_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
/* Outlined with the pen, filled with the brush; right and bottom edges excluded. */
VELM_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);

/* DIB rows of a bitmap, scans counted in the header's row order (from the bottom for a positive
 * height); 24 or 32 bits, and for SetDIBits also 1, 4 and 8 (indices into the colour table that
 * follows the header) and 16 (5-5-5). GetDIBits with no buffer fills in the header (32 bits when
 * biBitCount is 0) and biSizeImage. Both return the lines copied; a header checked as for
 * SetDIBitsToDevice, or a width or height other than the bitmap's, gives 0. */
VELM_API int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                              LPBITMAPINFO lpbmi, UINT usage);
VELM_API int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
                              const BITMAPINFO* lpbmi, UINT ColorUse);

/* Source over destination, scaled by SourceConstantAlpha. AC_SRC_ALPHA uses the source's own
 * alpha only where it has one (a 32-bit DIB section); elsewhere only the constant counts. */
VELM_API BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest,
                                HDC hdcSrc, int xoriginSrc, int yoriginSrc, int wSrc, int hSrc,
                                BLENDFUNCTION ftn);

/* Lines through the points with the pen, the last point not drawn; the current position stays. */
VELM_API BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
/* A one-pixel border inside the rectangle, in the brush. */
VELM_API int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
/* Three-dimensional borders of one pixel per BDR_ flag, in the system's 3D colours; BF_ADJUST
 * shrinks the rectangle by what was drawn. */
VELM_API BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);

/* Text in a rectangle with the DC's font and colours. '&' marks the next character as a
 * mnemonic unless DT_NOPREFIX; DT_VCENTER and DT_BOTTOM apply to DT_SINGLELINE. Returns the
 * text's height (with DT_VCENTER or DT_BOTTOM, its bottom's offset from the rectangle's top);
 * DT_CALCRECT only measures, widening or lowering the rectangle to fit. */
VELM_API int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
/* Width of the characters' advances and height of the font's cell. */
VELM_API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);

VELM_EXTERN_C_END

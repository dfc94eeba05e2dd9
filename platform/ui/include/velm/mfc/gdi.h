// GDI objects and device contexts as classes: each owns its handle and frees it when destroyed.
#pragma once

#include "velm/mfc/object.h"
#include "velm/mfc/types.h"

// Wraps GDI handles in C++ objects, so that drawing code works with pens, brushes, fonts, bitmaps
// and DCs while the calls go to the Win32 functions. The drawing objects share the one untyped
// handle field of their base, and their typed operators only narrow it. A DC object keeps its
// handle in m_hDC, which its inline methods pass straight to GDI. The paint and client DCs tie
// that handle to a window and to their own lifetime. A drawing object must outlive its selection
// into a DC, so select the previous one back before it is destroyed.
class CWnd;

class VELM_API CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    // The derived classes' operators cast this with no check of its kind, so an object may only
    // hold a handle that fits its class.
    HGDIOBJ m_hObject = nullptr;

    CGdiObject() = default;
    ~CGdiObject() override;
    // Two copies would hold the same handle and both free it.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    // A temporary object for a handle, kept until the thread's next idle time.
    static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);
};

class VELM_API CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() = default;
    // A constructor cannot return CreatePen's result; callers that need it use the default
    // constructor and call CreatePen themselves.
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    static CPen* PASCAL FromHandle(HPEN hPen);
};

class VELM_API CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    // COLORREF is a plain integer type; explicit keeps a number from turning into a brush
    // unnoticed.
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* PASCAL FromHandle(HBRUSH hBrush);
};

class VELM_API CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    BOOL CreateFontIndirect(const LOGFONTW* lpLogFont);
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                    BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                    BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily,
                    LPCTSTR lpszFacename);
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* PASCAL FromHandle(HFONT hFont);
};

class VELM_API CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    // Writing "class CDC" here also declares the name, since CDC is defined only further down.
    BOOL CreateCompatibleBitmap(class CDC* pDC, int nWidth, int nHeight);
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* PASCAL FromHandle(HBITMAP hBitmap);
};

class VELM_API CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    HDC m_hDC = nullptr;
    // The inline calls below, the GetStretchBltMode query included, use m_hDC and not this handle.
    HDC m_hAttribDC = nullptr;

    CDC() = default;
    // A DC made by CreateCompatibleDC is deleted with the object; attached ones are not.
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC hDC);
    HDC Detach();
    static CDC* PASCAL FromHandle(HDC hDC);

    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();

    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    HGDIOBJ SelectObject(HGDIOBJ hObject);

    // The :: is needed: an unqualified name would find this one-parameter member instead of the
    // GDI function.
    COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
    COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
    int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
    int SetStretchBltMode(int nMode) { return ::SetStretchBltMode(m_hDC, nMode); }
    int GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
    // The POINT overload forwards here, so an override of this one method catches both forms.
    virtual CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    // Starts at the current position and leaves out the end point: with a one-pixel pen, MoveTo(0,
    // 0) then LineTo(10, 0) draws x 0 to 9.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
    // r is read at once and must not be null.
    BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);
    BOOL TextOut(int x, int y, const class CString& str);

    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                DWORD dwRop);
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, DWORD dwRop);

protected:
    // Starts FALSE because a DC obtained from a window has to be given back with EndPaint or
    // ReleaseDC, not deleted.
    BOOL m_bOwned = FALSE; // m_hDC is deleted by this object
};

// The DC of WM_PAINT: BeginPaint in the constructor, EndPaint in the destructor.
class VELM_API CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    // Use it only while handling WM_PAINT, as BeginPaint also clears the window's update region.
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    // EndPaint needs the structure that BeginPaint filled, so it lives as long as the DC.
    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd;
};

// A window's client-area DC: GetDC in the constructor, ReleaseDC in the destructor.
class VELM_API CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    // Kept because ReleaseDC takes the window as well as the DC.
    HWND m_hWnd;
};

// Drawing covers the client area only: windows draw no frame of their own here.
class VELM_API CWindowDC : public CClientDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    // Adds nothing to the base, so (0, 0) is the corner of the client area, not of the window.
    explicit CWindowDC(CWnd* pWnd) : CClientDC(pWnd) {}
};

// CDC and the DCs of painting and of a window's client area.
#include "thread_state.h"

// Wraps device context handles, with m_bOwned deciding whether the CDC destructor deletes the
// handle. Only CreateCompatibleDC sets that flag here; attached handles belong to someone else.
// CPaintDC and CClientDC obtain their handle in the constructor and give it back in their own
// destructor, detaching it so that the base destructor finds nothing left. Handles met in passing
// are wrapped by per-thread temporary objects from FromHandle.
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CClientDC)

CDC::~CDC() {
    // Derived destructors have run by now and detached their handles, which also clears this flag.
    if (m_bOwned)
        DeleteDC();
}

BOOL CDC::Attach(HDC hDC) {
    // An object holds one handle for its whole attachment; a null handle is refused too, so a
    // failed system call can be passed straight in.
    if (!hDC || m_hDC)
        return FALSE;
    m_hDC = m_hAttribDC = hDC;
    return TRUE;
}

// Gives up ownership along with the handle, so the caller must delete or release it.
HDC CDC::Detach() {
    HDC hDC = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    m_bOwned = FALSE;
    return hDC;
}

CDC* PASCAL CDC::FromHandle(HDC hDC) {
    if (!hDC)
        return nullptr;
    // The lookup creates an empty slot for a new handle, filled just below; later calls return the
    // same object while the slot exists. The wrapper does not own the handle, so dropping it
    // leaves the DC alive.
    auto& slot = velm::mfc::thread_state().temp_dcs[hDC];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->Attach(hDC);
    }
    return slot.get();
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    if (!Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)))
        return FALSE;
    m_bOwned = TRUE;
    return TRUE;
}

BOOL CDC::DeleteDC() {
    if (!m_hDC)
        return FALSE;
    // Detaching first leaves the object empty, so a second call returns FALSE and the destructor
    // does nothing more.
    return ::DeleteDC(Detach());
}

namespace {

// The object that was selected, as a temporary object of the same kind.
template <class T, class H> T* select(HDC hDC, CGdiObject* object) {
    // Passing the returned object to a later SelectObject restores the earlier state. Null or
    // HGDI_ERROR means nothing was selected.
    HGDIOBJ old = ::SelectObject(hDC, object ? object->m_hObject : nullptr);
    if (!old || old == HGDI_ERROR)
        return nullptr;
    return T::FromHandle(static_cast<H>(old));
}

} // namespace

CPen* CDC::SelectObject(CPen* pPen) {
    return select<CPen, HPEN>(m_hDC, pPen);
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
    return select<CBrush, HBRUSH>(m_hDC, pBrush);
}

CFont* CDC::SelectObject(CFont* pFont) {
    return select<CFont, HFONT>(m_hDC, pFont);
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    return select<CBitmap, HBITMAP>(m_hDC, pBitmap);
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) {
    return ::SelectObject(m_hDC, hObject);
}

CPoint CDC::SetViewportOrg(int x, int y) {
    POINT old{};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::MoveTo(int x, int y) {
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
    ::FillRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(pBrush->m_hObject) : nullptr);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    HBRUSH brush = ::CreateSolidBrush(clr);
    ::FillRect(m_hDC, lpRect, brush);
    ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    // Turns a size into edges: x 10 and cx 5 give a right edge of 15, which is itself not painted.
    CRect r(x, y, x + cx, y + cy);
    FillSolidRect(r, clr);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount) {
    return ::TextOutW(m_hDC, x, y, lpszString, nCount);
}

BOOL CDC::TextOut(int x, int y, const CString& str) {
    return TextOut(x, y, str, str.GetLength());
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                 DWORD dwRop) {
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc,
                    dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                     int nSrcWidth, int nSrcHeight, DWORD dwRop) {
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc,
                        nSrcWidth, nSrcHeight, dwRop);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) {
    // BeginPaint also validates the update region, which stops further WM_PAINT messages for it,
    // and fills m_ps for the matching EndPaint.
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // EndPaint has already released the DC; this only clears the members.
    Detach();
}

// A null window gives the DC of the whole screen, and the same null handle is used for the
// release.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, Detach());
}

// CGdiObject and its kinds over the GDI handle calls.
#include "thread_state.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)

namespace {

// Looks the handle up in the thread state's map and makes a wrapper on the first request, so later
// lookups of that handle give the same object. The map owns the wrapper, and callers must not
// delete it.
template <class T> T* temporary(HGDIOBJ handle) {
    if (!handle)
        return nullptr;
    auto& slot = velm::mfc::thread_state().temp_objects[handle];
    if (!slot) {
        slot = std::make_unique<T>();
        slot->m_hObject = handle;
    }
    return static_cast<T*>(slot.get());
}

} // namespace

CGdiObject::~CGdiObject() {
    // Does nothing once Detach has emptied the object, so a handle passed on to another owner
    // survives.
    DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    // One object holds at most one handle, and a second is refused rather than replacing the
    // first. The null test turns a failed GDI creation call into FALSE for the Create methods
    // below.
    if (!hObject || m_hObject)
        return FALSE;
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ handle = m_hObject;
    m_hObject = nullptr;
    return handle;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject)
        return FALSE;
    // Detach clears the member before the GDI call, so the object is empty whatever the call
    // returns, and a second DeleteObject gives FALSE.
    return ::DeleteObject(Detach());
}

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) {
    return temporary<CGdiObject>(hObject);
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

CPen* PASCAL CPen::FromHandle(HPEN hPen) {
    return temporary<CPen>(hPen);
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    return Attach(::CreateSolidBrush(crColor));
}

CBrush* PASCAL CBrush::FromHandle(HBRUSH hBrush) {
    return temporary<CBrush>(hBrush);
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* lpLogFont) {
    return Attach(::CreateFontIndirectW(lpLogFont));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                       BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                       BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily,
                       LPCTSTR lpszFacename) {
    // The initialisers follow the field order of LOGFONTW. The face name starts as zeros, so a
    // null lpszFacename leaves it empty.
    LOGFONTW lf{nHeight,         nWidth,     nEscapement, nOrientation,  nWeight,        bItalic,
                bUnderline,      cStrikeOut, nCharSet,    nOutPrecision, nClipPrecision, nQuality,
                nPitchAndFamily, {}};
    if (lpszFacename)
        wcsncpy_s(lf.lfFaceName, LF_FACESIZE, lpszFacename, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

CFont* PASCAL CFont::FromHandle(HFONT hFont) {
    return temporary<CFont>(hFont);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    // A null pDC is allowed here and reaches GDI as a null device context.
    return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

CBitmap* PASCAL CBitmap::FromHandle(HBITMAP hBitmap) {
    return temporary<CBitmap>(hBitmap);
}

// The converter page: fourteen edits over IVelmStreamPropCSC, applied frozen so that one Apply
// loads the card once.
#include "page_controls.h"
#include "pages.h"
#include "resource.h"

#include <velm_common_controls_init.h>
#include <velm_dialogs.h>

using namespace velm_capture::pages;

namespace {

using Csc = IVelmStreamPropCSC;

// Ties an edit control to the getter and setter of its property, so that loading and applying are
// loops over tables. The three structures differ only in the value type, which is part of the
// member pointer's type.
struct IntField {
    int id;
    HRESULT (STDMETHODCALLTYPE Csc::*get)(INT*);
    HRESULT (STDMETHODCALLTYPE Csc::*put)(INT);
};
struct FloatField {
    int id;
    HRESULT (STDMETHODCALLTYPE Csc::*get)(float*);
    HRESULT (STDMETHODCALLTYPE Csc::*put)(float);
};
struct ByteField {
    int id;
    HRESULT (STDMETHODCALLTYPE Csc::*get)(unsigned char*);
    HRESULT (STDMETHODCALLTYPE Csc::*put)(unsigned char);
};

// FillEdits pairs these rows with its arrays by position, so the order here and there must stay
// the same. The same goes for the two tables below.
const IntField kOffsets[] = {{IDC_CSC_YOFF, &Csc::get_YOff, &Csc::put_YOff},
                             {IDC_CSC_CROFF, &Csc::get_CrOff, &Csc::put_CrOff},
                             {IDC_CSC_CBOFF, &Csc::get_CbOff, &Csc::put_CbOff}};
const FloatField kCoefficients[] = {{IDC_CSC_Y1, &Csc::get_Y1, &Csc::put_Y1},
                                    {IDC_CSC_R1, &Csc::get_R1, &Csc::put_R1},
                                    {IDC_CSC_G1, &Csc::get_G1, &Csc::put_G1},
                                    {IDC_CSC_G2, &Csc::get_G2, &Csc::put_G2},
                                    {IDC_CSC_B1, &Csc::get_B1, &Csc::put_B1}};
// As an example of the pairing, row 3 is GMax, and so is limits[3] in FillEdits.
const ByteField kLimits[] = {
    {IDC_CSC_RMIN, &Csc::get_RMin, &Csc::put_RMin}, {IDC_CSC_RMAX, &Csc::get_RMax, &Csc::put_RMax},
    {IDC_CSC_GMIN, &Csc::get_GMin, &Csc::put_GMin}, {IDC_CSC_GMAX, &Csc::get_GMax, &Csc::put_GMax},
    {IDC_CSC_BMIN, &Csc::get_BMin, &Csc::put_BMin}, {IDC_CSC_BMAX, &Csc::get_BMax, &Csc::put_BMax}};

} // namespace

CUnknown* WINAPI CVelmStreamPropCSC::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    InitCommonControls();
    auto* page = new (std::nothrow) CVelmStreamPropCSC(pUnk);
    if (!page && phr)
        *phr = E_OUTOFMEMORY;
    return page;
}

CVelmStreamPropCSC::CVelmStreamPropCSC(LPUNKNOWN pUnk)
    : CBasePropertyPage(u"VelmStreamPropCSC", pUnk, IDD_CSC_PAGE, IDS_CSC_TITLE) {}

HRESULT CVelmStreamPropCSC::OnConnect(IUnknown* pUnknown) {
    return QueryPageInterface(pUnknown, IID_IVelmStreamPropCSC, &m_pCSC);
}

HRESULT CVelmStreamPropCSC::OnDisconnect() {
    ReleasePageInterface(&m_pCSC);
    return S_OK;
}

HRESULT CVelmStreamPropCSC::OnActivate() {
    // Stays 0 without an interface or when the get fails, and the page then shows its notice and
    // is disabled.
    LONG rgb = 0;
    if (m_pCSC)
        m_pCSC->get_RGBOut(&rgb);
    ShowRgbControls(m_Dlg, rgb == 1);
    // A value of 1 can only have come from get_RGBOut, so m_pCSC is known to be set inside this
    // block.
    if (rgb == 1 && m_Dlg) {
        // An edit whose get fails keeps its text.
        for (const IntField& f : kOffsets) {
            INT v = 0;
            if (SUCCEEDED((m_pCSC->*f.get)(&v)))
                SetEditInt(m_Dlg, f.id, v);
        }
        for (const FloatField& f : kCoefficients) {
            float v = 0;
            if (SUCCEEDED((m_pCSC->*f.get)(&v)))
                SetEditFloat(m_Dlg, f.id, v);
        }
        for (const ByteField& f : kLimits) {
            unsigned char v = 0;
            if (SUCCEEDED((m_pCSC->*f.get)(&v)))
                SetEditInt(m_Dlg, f.id, v);
        }
    }
    // Must come after the edits are filled: setting their text sends EN_CHANGE, which
    // OnReceiveMessage turns into a dirty page.
    m_bDirty = FALSE;
    return S_OK;
}

// Changes only the text of the edits; nothing reaches the interface until Apply. The loop bounds
// 3, 5 and 6 are the lengths of the tables and have to grow with them.
void CVelmStreamPropCSC::FillEdits(const ColorSpaceConverter& csc) {
    const INT offsets[] = {csc.YOff, csc.CrOff, csc.CbOff};
    const float coefficients[] = {csc.Y1, csc.R1, csc.G1, csc.G2, csc.B1};
    const BYTE limits[] = {csc.RMin, csc.RMax, csc.GMin, csc.GMax, csc.BMin, csc.BMax};
    for (int i = 0; i < 3; ++i)
        SetEditInt(m_Dlg, kOffsets[i].id, offsets[i]);
    for (int i = 0; i < 5; ++i)
        SetEditFloat(m_Dlg, kCoefficients[i].id, coefficients[i]);
    for (int i = 0; i < 6; ++i)
        SetEditInt(m_Dlg, kLimits[i].id, limits[i]);
}

INT_PTR CVelmStreamPropCSC::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_COMMAND) {
        const int id = LOWORD(wParam);
        // The defaults are only shown and the page marked dirty, so the user can still cancel.
        // Without an interface the click goes on to the base class.
        if (id == IDC_CSC_DEFAULT && HIWORD(wParam) == BN_CLICKED && m_pCSC) {
            ColorSpaceConverter defaults{};
            if (SUCCEEDED(m_pCSC->get_DefaultCSC(&defaults))) {
                FillEdits(defaults);
                SetDirty();
            }
            return TRUE;
        }
        // Relies on the edit ids lying between IDC_CSC_FIRST and IDC_CSC_LAST; an edit with an id
        // outside that range would not enable Apply.
        if (id >= IDC_CSC_FIRST && id <= IDC_CSC_LAST && HIWORD(wParam) == EN_CHANGE) {
            SetDirty();
            return TRUE;
        }
    }
    if (uMsg == WM_CTLCOLORSTATIC)
        if (INT_PTR brush = NoticeColour(hwnd, wParam, lParam))
            return brush;
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

HRESULT CVelmStreamPropCSC::OnApplyChanges() {
    if (!m_pCSC)
        return E_NOINTERFACE;
    // The freeze has to come before the first put and be lifted after the last one. The caller
    // gets the result of the lifting call.
    m_pCSC->put_FreezeUpdate(1);
    if (m_Dlg) {
        for (const IntField& f : kOffsets)
            (m_pCSC->*f.put)(INT(ParseLong(EditText(m_Dlg, f.id))));
        for (const FloatField& f : kCoefficients)
            (m_pCSC->*f.put)(ParseFloat(EditText(m_Dlg, f.id)));
        for (const ByteField& f : kLimits)
            (m_pCSC->*f.put)(ClampLimit(ParseLong(EditText(m_Dlg, f.id))));
    }
    return m_pCSC->put_FreezeUpdate(0);
}

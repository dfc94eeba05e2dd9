/*
 * Holds one value in m_dValue and mirrors it in an edit, a spin and a slider. Create stores the
 * settings and then makes the window, during which OnCreate builds the three children from those
 * settings. User input comes back as WM_COMMAND from the edit and slider and as WM_VSCROLL from
 * the spin. The handler reads the value from the control that changed, Show clamps it and updates
 * the controls it is asked to, and Notify tells the parent. SetValue uses Show alone.
 */
#include "numeric_control.h"

#include "control_font.h"
#include "numeric_math.h"

BEGIN_MESSAGE_MAP(QlNumericControl, CWnd)
ON_WM_CREATE()
ON_WM_VSCROLL()
ON_WM_ENABLE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

constexpr int kSpinWidth = 16;
constexpr WORD kEditCommitted = 0;
constexpr WORD kEditTyped = 1;

} // namespace

BOOL QlNumericControl::Create(CWnd* pParent, UINT nID, const RECT& rect, double dMin, double dMax,
                              double dValue, int nSteps, bool bInteger, bool bLabels,
                              std::unique_ptr<QlScaleFunction> pScale, const RECT& rcSlider) {
    m_pParent = pParent;
    m_nID = nID;
    m_dMin = dMin;
    m_dMax = dMax;
    m_dValue = dValue;
    m_nSteps = nSteps;
    m_bInteger = bInteger;
    m_bLabels = bLabels;
    m_pScale = std::move(pScale);
    m_rcSlider = rcSlider;
    ql::CreateControlFont(m_Font);
    LPCTSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW));
    if (!CreateEx(0, cls, nullptr, WS_CHILD | WS_VISIBLE, rect, pParent, nID))
        return FALSE;
    pParent->PostMessage(WM_COMMAND, nID, reinterpret_cast<LPARAM>(m_hWnd));
    Show(true, true, true);
    return TRUE;
}

int QlNumericControl::OnCreate(LPCREATESTRUCT) {
    CRect client;
    GetClientRect(&client);
    // The edit comes before the spin because UDS_AUTOBUDDY takes the previous window in z-order as
    // the buddy.
    if (!m_Edit.Create(WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, client, this, IDC_EDIT, this,
                       m_dMin, m_dMax, m_bInteger))
        return -1;
    m_Edit.SetFont(&m_Font);
    CRect spin(client.right - kSpinWidth, client.top, client.right, client.bottom);
    if (!m_Spin.Create(WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, spin, this,
                       IDC_SPIN))
        return -1;
    // Position 0 stands for m_dMin. With bounds 10 to 0 the range is turned round, so the up arrow
    // moves towards position 0 and still raises the value.
    if (m_dMin > m_dMax)
        m_Spin.SetRange32(m_nSteps, 0);
    else
        m_Spin.SetRange32(0, m_nSteps);
    // The slider's parent is m_pParent but its owner is this control, so its notifications arrive
    // in OnCommand here.
    if (!m_Slider.Create(m_rcSlider, m_pParent, IDC_SLIDER, this, m_dMin, m_dMax, m_pScale.get(),
                         m_bInteger, m_bLabels, &m_Font))
        return -1;
    Show(true, true, true);
    return 0;
}

void QlNumericControl::SetValue(double value) {
    m_dValue = value;
    Show(true, true, true);
}

void QlNumericControl::Show(bool bEdit, bool bSlider, bool bSpin) {
    m_dValue = ql::ClampValue(m_dValue, m_dMin, m_dMax);
    if (bEdit && m_Edit.m_hWnd)
        m_Edit.SetValue(m_dValue);
    if (bSlider && m_Slider.m_hWnd)
        m_Slider.SetValue(m_dValue);
    if (bSpin && m_Spin.m_hWnd)
        m_Spin.SetPos32(ql::SpinPosition(m_dValue, m_dMin, m_dMax, m_nSteps));
}

void QlNumericControl::Notify(WORD code) {
    if (m_pParent)
        m_pParent->SendMessage(WM_COMMAND, MAKEWPARAM(m_nID, code),
                               reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL QlNumericControl::OnCommand(WPARAM wParam, LPARAM) {
    UINT id = LOWORD(wParam);
    WORD code = HIWORD(wParam);
    if (id == IDC_EDIT && code == kEditTyped) {
        // The text is now ahead of the spin, so the next arrow press must start from the text.
        m_bSpinCurrent = false;
    } else if (id == IDC_EDIT && code == kEditCommitted) {
        m_bSpinCurrent = true;
        m_dValue = m_Edit.GetValue();
        Show(true, true, true);
        Notify(QLN_VALUE_SET);
    } else if (id == IDC_SLIDER && (code == QLN_VALUE_CHANGING || code == QLN_VALUE_SET)) {
        // The parent hears before the edit and spin are updated, so if it calls SetValue in reply,
        // Show spreads that value. The slider is left out because its thumb is already in place.
        m_dValue = m_Slider.GetValue();
        Notify(code);
        Show(true, false, true);
        // A click moves the thumb without drawing it, so the slider is repainted here.
        if (code == QLN_VALUE_SET)
            m_Slider.Invalidate();
    } else {
        return FALSE;
    }
    return TRUE;
}

void QlNumericControl::OnVScroll(UINT nSBCode, UINT, CScrollBar*) {
    // The spin sends SB_THUMBPOSITION for a step and SB_ENDSCROLL when the button is let go, which
    // is when the value counts as set.
    if (nSBCode != SB_THUMBPOSITION) {
        Notify(QLN_VALUE_SET);
        return;
    }
    if (m_bSpinCurrent) {
        m_dValue = ql::SpinValue(m_Spin.GetPos32(), m_dMin, m_dMax, m_nSteps);
        // The spin is left out because SpinPosition truncates: on 0 to 1 with 100 steps, position
        // 29 gives 0.29, and 0.29 * 100 falls just short of 29, which would set the spin back to
        // 28.
        Show(true, true, false);
    } else {
        // The first press after typing takes the typed number and moves the spin to it; the spin's
        // own step is dropped.
        m_dValue = m_Edit.GetValue();
        Show(true, true, true);
        m_bSpinCurrent = true;
    }
    Notify(QLN_VALUE_CHANGING);
}

void QlNumericControl::OnEnable(BOOL bEnable) {
    // The slider is a child of the parent, so disabling this window does not reach it; the edit
    // and spin need their own call to look disabled.
    for (CWnd* child : {static_cast<CWnd*>(&m_Edit), static_cast<CWnd*>(&m_Spin),
                        static_cast<CWnd*>(&m_Slider)}) {
        if (child->m_hWnd) {
            child->EnableWindow(bEnable);
            child->Invalidate();
        }
    }
}

BOOL QlNumericControl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void QlNumericControl::OnPaint() {
    CPaintDC dc(this); // the children cover it
}

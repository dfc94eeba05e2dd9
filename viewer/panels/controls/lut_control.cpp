/*
 * Lays out and connects the child controls that edit one curve. Init must run once the window
 * exists; until then the table and gamma calls have no curve window to act on. Child commands
 * arrive in OnCommand, which updates the curve window first and then tells the parent, so the
 * parent can fetch the new table with GetLUT. The gamma entry is usable only while the Gamma kind
 * is current and the control is enabled.
 */
#include "lut_control.h"

#include "control_font.h"
#include "window_class.h"

BEGIN_MESSAGE_MAP(QlLUTControl, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_ENABLE()
END_MESSAGE_MAP()

namespace {

constexpr double kGammaMin = 0.1;
constexpr double kGammaMax = 10.0;
constexpr int kGammaSteps = 198;

struct KindName {
    int kind;
    UINT bit;
    LPCTSTR name;
};
// The order here is the selector's order. It follows the kind codes, so the first entry is also
// the curve window's initial curve.
constexpr KindName kKinds[] = {{QL_CURVE_GAMMA, QL_KIND_GAMMA, u"Gamma"},
                               {QL_CURVE_PENCIL, QL_KIND_PENCIL, u"Pencil"}};

} // namespace

QlLUTControl::QlLUTControl() {
    ql::EnsureWindowClass(kClassName);
}

void QlLUTControl::Init(UINT nKinds, COLORREF crBackground, COLORREF crCurve, int nLevels) {
    m_nKinds = nKinds;
    m_crBackground = crBackground;
    m_crCurve = crCurve;
    m_nLevels = nLevels;
    // The children use this font by handle, so it has to be a member that lives as long as they
    // do.
    ql::CreateControlFont(m_Font);

    CRect client;
    GetClientRect(&client);
    // Three columns with two margins and two gaps of 5 make 3c + 20. A width of 320 gives c = 100:
    // selector 5 to 105, gamma 110 to 210, Reset 215 to 315.
    int c = (client.Width() - 20) / 3;
    int x0 = client.left + 5;
    int y = client.bottom - 43;
    constexpr int kRow = 20;

    m_Kind.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                  CRect(x0, y, x0 + c, y + kRow), this, IDC_KIND);
    m_Kind.SetFont(&m_Font);
    m_KindList.clear();
    for (const KindName& kind : kKinds)
        if (nKinds & kind.bit) {
            m_Kind.AddString(kind.name);
            m_KindList.push_back(kind.kind);
        }
    // SetCurSel sends no CBN_SELCHANGE, so MakeCurrent has to be called at the end of Init.
    m_Kind.SetCurSel(0);

    m_Gamma.Create(this, IDC_GAMMA, CRect(x0 + c + 5, y, x0 + 2 * c + 5, y + kRow), kGammaMin,
                   kGammaMax, 1.0, kGammaSteps, false, true, std::make_unique<QlLog10Scale>(),
                   CRect(x0, y + kRow + 1, client.right - 5, y + 2 * kRow + 1));

    m_Reset.Create(u"Reset", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                   CRect(client.left + 2 * c + 15, y, client.left + 3 * c + 15, y + kRow), this,
                   IDC_RESET);
    m_Reset.SetFont(&m_Font);

    m_CurveWnd.Create(CRect(x0, client.top + 3, client.right - 5, y - 3), this, IDC_CURVE, nKinds,
                      nLevels, crBackground, crCurve);
    // The list is empty for a mask of 0, for which the curve window makes a Pencil.
    MakeCurrent(m_KindList.empty() ? QL_CURVE_PENCIL : m_KindList.front());
}

void QlLUTControl::MakeCurrent(int kind) {
    m_CurveWnd.SetCurveType(kind);
    // OnEnable applies the same rule, so the two must be changed together.
    m_Gamma.EnableWindow(kind == QL_CURVE_GAMMA && IsWindowEnabled());
}

void QlLUTControl::GetLUT(std::vector<uint32_t>& levels) const {
    levels = m_CurveWnd.m_hWnd ? m_CurveWnd.GetLUT() : std::vector<uint32_t>{};
}

void QlLUTControl::SetLUT(const std::vector<uint32_t>& levels) {
    if (m_CurveWnd.m_hWnd)
        m_CurveWnd.SetLUT(levels);
}

void QlLUTControl::SelectCurve(int index) {
    // The index may be negative, since GetCurSel returns CB_ERR (-1) without a selection.
    if (!m_Kind.m_hWnd || index < 0 || size_t(index) >= m_KindList.size())
        return;
    m_Kind.SetCurSel(index);
    MakeCurrent(m_KindList[size_t(index)]);
}

void QlLUTControl::SetGamma(double gamma) {
    if (!m_CurveWnd.m_hWnd)
        return;
    m_Gamma.SetValue(gamma);
    // The curve takes the value the entry reports after being set, so the two agree.
    m_CurveWnd.SetGamma(m_Gamma.GetValue());
}

// Returning TRUE marks the command as handled. An unknown id returns FALSE and is not passed on.
BOOL QlLUTControl::OnCommand(WPARAM wParam, LPARAM) {
    UINT id = LOWORD(wParam);
    WORD code = HIWORD(wParam);
    switch (id) {
    case IDC_RESET:
        if (code != BN_CLICKED)
            return TRUE;
        m_Gamma.SetValue(1.0);
        // Resets the hidden curves as well as the current one.
        m_CurveWnd.ResetCurves();
        Invalidate();
        break;
    case IDC_GAMMA:
        m_CurveWnd.SetGamma(m_Gamma.GetValue());
        break;
    case IDC_KIND:
        // Other selector notifications change nothing here but still reach the parent.
        if (code == CBN_SELCHANGE)
            SelectCurve(m_Kind.GetCurSel());
        break;
    // The curve window has already changed its own curve, so the command is just passed on.
    case IDC_CURVE:
        break;
    default:
        return FALSE;
    }
    // Sent, not posted: the parent has finished with the new curve before this returns.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0),
                            reinterpret_cast<LPARAM>(m_hWnd));
    return TRUE;
}

BOOL QlLUTControl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void QlLUTControl::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    ::DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
}

void QlLUTControl::OnEnable(BOOL bEnable) {
    for (CWnd* child : {static_cast<CWnd*>(&m_CurveWnd), static_cast<CWnd*>(&m_Kind),
                        static_cast<CWnd*>(&m_Reset)})
        if (child->m_hWnd)
            child->EnableWindow(bEnable);
    if (m_Gamma.m_hWnd)
        m_Gamma.EnableWindow(bEnable && m_CurveWnd.CurveType() == QL_CURVE_GAMMA);
}

// QlLUTControl: edits one channel of a lookup table as a curve: the curve window, a selector of
// the curve kind, a gamma entry and "Reset". Each handled command of a child is passed on to the
// parent as WM_COMMAND(control id, control).
#pragma once

#include "curve_wnd.h"
#include "numeric_control.h"

#include <afxwin.h>

#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class QlLUTControl : public CWnd {
public:
    static constexpr LPCTSTR kClassName = u"QlLUTControl";
    enum : UINT { IDC_RESET = 3, IDC_KIND = 4, IDC_GAMMA = 5, IDC_CURVE = 6 };

    QlLUTControl();

    // Makes the children over the client rectangle for the kinds in nKinds and N = nLevels; the
    // lowest enabled kind becomes current.
    void Init(UINT nKinds, COLORREF crBackground, COLORREF crCurve, int nLevels);

    // The current curve as N levels; empty without a window.
    void GetLUT(std::vector<uint32_t>& levels) const;
    void SetLUT(const std::vector<uint32_t>& levels);
    // Selects the kind at a selector index.
    void SelectCurve(int index);
    void SetGamma(double gamma);

    QlCurveWnd& CurveWnd() { return m_CurveWnd; }
    QlNumericControl& GammaEntry() { return m_Gamma; }
    CComboBox& KindSelector() { return m_Kind; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnEnable(BOOL bEnable);
    DECLARE_MESSAGE_MAP()

private:
    void MakeCurrent(int kind);

    QlCurveWnd m_CurveWnd;
    CComboBox m_Kind;
    QlNumericControl m_Gamma;
    CButton m_Reset;
    std::vector<int> m_KindList; // kind codes in selector order
    CFont m_Font;
    int m_nLevels = 256;
    UINT m_nKinds = 0;
    COLORREF m_crBackground = RGB(255, 255, 255);
    COLORREF m_crCurve = RGB(0, 0, 0);
};

#pragma GCC diagnostic pop

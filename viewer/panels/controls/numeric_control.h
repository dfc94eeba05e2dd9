// QlNumericControl: one bounded real value in an edit, a spin beside it and a slider placed in
// the parent, kept in step. The parent gets WM_COMMAND(MAKEWPARAM(id, code), control): 1002 while
// the value changes, 1001 when it has been set.
#pragma once

#include "ql_edit.h"
#include "ql_slider.h"
#include "scale_function.h"

#include <afxcmn.h>

#include <memory>

enum : WORD { QLN_VALUE_SET = 1001, QLN_VALUE_CHANGING = 1002 };

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class QlNumericControl : public CWnd {
public:
    enum : UINT { IDC_SLIDER = 10002, IDC_SPIN = 10003, IDC_EDIT = 10004 };

    // dMin may exceed dMax (a reversed range). The slider goes at rcSlider in pParent's
    // coordinates; pScale (owned from here on) maps values to slider positions.
    BOOL Create(CWnd* pParent, UINT nID, const RECT& rect, double dMin, double dMax, double dValue,
                int nSteps, bool bInteger, bool bLabels, std::unique_ptr<QlScaleFunction> pScale,
                const RECT& rcSlider);

    // Clamps and shows the value; no notification.
    void SetValue(double value);
    double GetValue() const { return m_dValue; }

    QlEdit& Edit() { return m_Edit; }
    CSpinButtonCtrl& Spin() { return m_Spin; }
    QlSlider& Slider() { return m_Slider; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void Notify(WORD code);
    // The value clamped, then shown in the edit, the slider and the spin as asked.
    void Show(bool bEdit, bool bSlider, bool bSpin);

    QlEdit m_Edit;
    CSpinButtonCtrl m_Spin;
    QlSlider m_Slider;
    CWnd* m_pParent = nullptr;
    UINT m_nID = 0;
    double m_dMin = 0;
    double m_dMax = 1;
    double m_dValue = 0;
    int m_nSteps = 1;
    bool m_bInteger = false;
    bool m_bLabels = false;
    std::unique_ptr<QlScaleFunction> m_pScale;
    CRect m_rcSlider;
    bool m_bSpinCurrent = true; // false while the user types in the edit
    CFont m_Font;
};

#pragma GCC diagnostic pop

// QlSlider: the numeric entry's owner-drawn slider, optionally on a scale such as a decade one.
// A drag step sends its owner WM_COMMAND(MAKEWPARAM(id, 1002), 0), a click or the end of a drag
// 1001.
#pragma once

#include "numeric_math.h"
#include "scale_function.h"

#include <afxwin.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class QlSlider : public CWnd {
public:
    // pScale maps values to positions and stays owned by the caller; bLabels shows the bounds.
    BOOL Create(const RECT& rect, CWnd* pParent, UINT nID, CWnd* pOwner, double dMin, double dMax,
                const QlScaleFunction* pScale, bool bInteger, bool bLabels, CFont* pFont);

    void SetValue(double value);
    double GetValue() const;
    int ThumbCenter() const { return m_cx; }
    const ql::SliderTrack& Track() const { return m_Track; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void Layout();
    CRect ThumbRect() const;
    void MoveThumb(int cx);
    void NotifyOwner(WORD code);
    void DrawThumb(CDC& dc) const;

    HWND m_hOwner = nullptr;
    UINT m_nID = 0;
    double m_dMinPos = 0;
    double m_dMaxPos = 1;
    double m_dPos = 0;
    const QlScaleFunction* m_pScale = nullptr;
    bool m_bLabels = false;
    CString m_strMin;
    CString m_strMax;
    CFont* m_pFont = nullptr;
    ql::SliderTrack m_Track;
    int m_cx = 0;
    bool m_bDragging = false;
    int m_nGrabOffset = 0; // mouse x minus thumb centre while dragging
};

#pragma GCC diagnostic pop

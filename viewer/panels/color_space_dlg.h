// CColorSpaceDlg: the "Color space converter" panel: the fourteen numbers of the card's
// YCrCb-to-RGB converter, typed over a picture of it. "Apply" and "Default" ask the main window;
// showing or closing the panel asks it to refill it. The panel keeps no values of its own.
#pragma once

#include "floating_dlg.h"
#include "numeric_edit.h"

class CColorSpaceDlg : public CFloatingDlg {
    DECLARE_DYNAMIC(CColorSpaceDlg)
public:
    CColorSpaceDlg();

    UINT GetID() const override { return IDD; }

    virtual UINT GetYOff() const;
    virtual void SetYOff(UINT nValue);
    virtual UINT GetCrOff() const;
    virtual void SetCrOff(UINT nValue);
    virtual UINT GetCbOff() const;
    virtual void SetCbOff(UINT nValue);
    virtual double GetY1() const;
    virtual void SetY1(double dValue);
    virtual double GetR1() const;
    virtual void SetR1(double dValue);
    virtual double GetG1() const;
    virtual void SetG1(double dValue);
    virtual double GetG2() const;
    virtual void SetG2(double dValue);
    virtual double GetB1() const;
    virtual void SetB1(double dValue);
    virtual UINT GetRMin() const;
    virtual void SetRMin(UINT nValue);
    virtual UINT GetRMax() const;
    virtual void SetRMax(UINT nValue);
    virtual UINT GetGMin() const;
    virtual void SetGMin(UINT nValue);
    virtual UINT GetGMax() const;
    virtual void SetGMax(UINT nValue);
    virtual UINT GetBMin() const;
    virtual void SetBMin(UINT nValue);
    virtual UINT GetBMax() const;
    virtual void SetBMax(UINT nValue);

    enum { IDD = IDD_COLOR_SPACE };

    static constexpr int kEdits = IDC_CSC_BMAX - IDC_CSC_YOFF + 1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    afx_msg void OnApply();
    afx_msg void OnDefault();
    DECLARE_MESSAGE_MAP()

private:
    CNumericEdit m_Edit[kEdits];
};

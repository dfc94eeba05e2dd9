// CRGBLutDlg: the "RGB Lookup Table" panel: the card's output lookup table as three curves.
#pragma once

#include "controls/lut_control.h"
#include "floating_dlg.h"

#include <ORVSDI.h>

class CRGBLutDlg : public CFloatingDlg {
    DECLARE_DYNAMIC(CRGBLutDlg)
public:
    CRGBLutDlg();

    UINT GetID() const override { return IDD; }

    // Fills and returns pLUT: the three curves, or the identity while they give no table.
    virtual ORVSDI_LUT* GetLUT(ORVSDI_LUT* pLUT) const;
    // The identity shows as gamma 1.0 curves, any other table as freehand curves.
    virtual void SetLUT(const ORVSDI_LUT* pLUT);
    virtual BOOL IsLUTEnabled() const;
    virtual void SetLUTEnabled(BOOL bEnabled);

    enum { IDD = IDD_RGB_LUT };

    QlLUTControl m_Red;
    QlLUTControl m_Green;
    QlLUTControl m_Blue;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnTransfer() { NotifyParent(PN_LUT_TRANSFER); }
    afx_msg void OnLoad() { NotifyParent(PN_LUT_LOAD); }
    afx_msg void OnSave() { NotifyParent(PN_LUT_SAVE); }
    afx_msg void OnEnableClicked() { NotifyParent(PN_LUT_ENABLE); }
    // An edited curve changes nothing until "Transfer to card".
    afx_msg void OnCurveEdited(UINT) {}
    DECLARE_MESSAGE_MAP()

private:
    ORVSDI_LUT m_FallbackLUT; // the identity
};

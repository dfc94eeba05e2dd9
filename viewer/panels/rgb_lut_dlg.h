// CRGBLutDlg: the "RGB Lookup Table" panel: the card's output lookup table as three curves.
#pragma once

#include "floating_dlg.h"

#include <ORVSDI.h>

class CRGBLutDlg : public CFloatingDlg {
    DECLARE_DYNAMIC(CRGBLutDlg)
public:
    CRGBLutDlg();

    UINT GetID() const override { return IDD; }

    // Fills and returns pLUT.
    virtual ORVSDI_LUT* GetLUT(ORVSDI_LUT* pLUT) const;
    virtual void SetLUT(const ORVSDI_LUT* pLUT);
    virtual BOOL IsLUTEnabled() const;
    virtual void SetLUTEnabled(BOOL bEnabled);

    enum { IDD = IDD_RGB_LUT };

private:
    ORVSDI_LUT m_FallbackLUT; // the identity
};

// CRGBControlDlg: the "RGB Control" panel: the converter's output offsets and gains, and the
// white-balance gains the main window measures. Showing or closing it asks for a refill.
#pragma once

#include "floating_dlg.h"

class CRGBControlDlg : public CFloatingDlg {
    DECLARE_DYNAMIC(CRGBControlDlg)
public:
    CRGBControlDlg();

    UINT GetID() const override { return IDD; }

    virtual int GetRedOffset() const;
    virtual void SetRedOffset(int nValue);
    virtual int GetGreenOffset() const;
    virtual void SetGreenOffset(int nValue);
    virtual int GetBlueOffset() const;
    virtual void SetBlueOffset(int nValue);
    virtual double GetRedGain() const;
    virtual void SetRedGain(double dValue);
    virtual double GetGreenGain() const;
    virtual void SetGreenGain(double dValue);
    virtual double GetBlueGain() const;
    virtual void SetBlueGain(double dValue);

    // White-balance gains (red, green, blue) the main window's Analyze writes.
    double m_dWBGain[3] = {1.0, 1.0, 1.0};

    enum { IDD = IDD_RGB_CONTROL };

protected:
    // Enter applies.
    void OnOK() override;
};

// CRGBControlDlg: the "RGB Control" panel: the converter's output offsets (slider, spin and edit
// per channel, optionally linked) and gains, and the white-balance gains the main window
// measures. Every change is reported at once; showing or closing it asks for a refill.
#pragma once

#include "floating_dlg.h"
#include "linked_offsets.h"
#include "numeric_edit.h"

#include <afxcmn.h>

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
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter applies.
    void OnOK() override;

    // Sliders and spins show the offset edits.
    void SyncControls();
    void OnRedChanged(int nValue);
    void OnGreenChanged(int nValue);
    void OnBlueChanged(int nValue);

    afx_msg void OnLink();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnRedEdited();
    afx_msg void OnGreenEdited();
    afx_msg void OnBlueEdited();
    afx_msg void OnRedZero();
    afx_msg void OnGreenZero();
    afx_msg void OnBlueZero();
    afx_msg void OnApplyNow();
    afx_msg void OnUnity();
    afx_msg void OnApplyWhiteBalance();
    afx_msg void OnAnalyze();
    DECLARE_MESSAGE_MAP()

private:
    void OnOffsetChanged(RgbChannel channel, int nValue);
    void SetOffset(RgbChannel channel, int nValue);

    CSliderCtrl m_Slider[3];
    CSpinButtonCtrl m_Spin[3];
    CNumericEdit m_OffsetEdit[3];
    CNumericEdit m_GainEdit[3];
    bool m_bLinked = false;
    OffsetLinks m_Links;
};

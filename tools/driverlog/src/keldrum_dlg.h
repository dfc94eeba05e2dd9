// The driver log settings dialog: shows the driver's log values, writes them to its Parameters
// key and asks the driver to reload them or to flush its memory log.
#pragma once

#include "driver_log_values.h"
#include "resource.h"

#include <ORVSDI.h>
#include <afxwin.h>

class CKeldrumDlg : public CDialog {
public:
    enum { IDD = IDD_KELDRUM_DIALOG };

    explicit CKeldrumDlg(CWnd* pParent = nullptr);
    ~CKeldrumDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnLogging();
    afx_msg void OnApply();
    afx_msg void OnFlushBuffer();
    DECLARE_MESSAGE_MAP()

    void ReadValues();
    void ValuesToControls();
    // FALSE, with a box and the focus on the control at fault, when the controls hold values the
    // driver cannot use; the values are then left as they were.
    BOOL ControlsToValues();
    void WriteValues();
    void EnableLogControls();

private:
    void ShowError(LPCWSTR text);
    void ShowSdkError(BYTE status);
    void RefuseControl(int id, LPCWSTR text);

    CComboBox m_LogOutput;
    HICON m_hIcon = nullptr;
    ORVSDI_HGRABBER m_hGrabber = nullptr;
    DriverLogValues m_values;
};

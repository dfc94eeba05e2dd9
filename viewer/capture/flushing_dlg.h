// CFlushingDlg: shown at exit while the saving thread writes the frames still queued.
#pragma once

#include <afxwin.h>

class CFlushingDlg : public CDialog {
public:
    CFlushingDlg(size_t nQueued, CWnd* pParent);

protected:
    BOOL OnInitDialog() override;
    // Only the saving thread's done message ends it.
    void OnCancel() override {}
    void OnOK() override {}

private:
    size_t m_nQueued;
};

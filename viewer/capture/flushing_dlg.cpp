/*
 * Sizes the flushing dialog's progress bar so that its full length stands for the frames queued at
 * construction.
 */
#include "capture/flushing_dlg.h"

#include "capture/capture_resource.h"

#include <afxcmn.h>

CFlushingDlg::CFlushingDlg(size_t nQueued, CWnd* pParent)
    : CDialog(IDD_FLUSHING, pParent), m_nQueued(nQueued) {}

BOOL CFlushingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_SAVING_PROGRESS, PBM_SETRANGE32, 0, LPARAM(m_nQueued));
    return TRUE;
}

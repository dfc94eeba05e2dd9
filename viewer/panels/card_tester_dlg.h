// CCardTesterDlg: the register tester panel, always hidden at start. Showing or closing it asks
// the main window to take or release the tester access.
#pragma once

#include "floating_dlg.h"

class CCardTesterDlg : public CFloatingDlg {
    DECLARE_DYNAMIC(CCardTesterDlg)
public:
    CCardTesterDlg();

    UINT GetID() const override { return IDD; }

    enum { IDD = IDD_CARD_TESTER };
};

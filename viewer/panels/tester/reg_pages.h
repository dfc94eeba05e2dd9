// The register tester's nine pages: each constructor fills the page's row table.
#pragma once

#include "reg_tab.h"

#define VELM_REG_PAGE(name)                                                                        \
    class name : public CRegTab {                                                                  \
    public:                                                                                        \
        explicit name(CCardTesterDlg* pTester);                                                    \
    };

VELM_REG_PAGE(CRegTestTab)
VELM_REG_PAGE(CRegFgTab)
VELM_REG_PAGE(CRegPtrQueueTab)
VELM_REG_PAGE(CRegCSCTab)
VELM_REG_PAGE(CRegStatTab)
VELM_REG_PAGE(CRegInterruptsTab)
VELM_REG_PAGE(CRegFlashTab)
VELM_REG_PAGE(CRegUartTab)

#undef VELM_REG_PAGE

// The "SDI Chip" page also reads and writes the SDI receiver's registers over I2C.
class CRegI2CTab : public CRegTab {
public:
    explicit CRegI2CTab(CCardTesterDlg* pTester);

protected:
    int CreateExtraControls(int y) override;
    afx_msg void OnI2CRead();
    afx_msg void OnI2CWrite();
    DECLARE_MESSAGE_MAP()
};

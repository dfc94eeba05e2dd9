// The register tester's panel; its pages come later.
#include "card_tester_dlg.h"

IMPLEMENT_DYNAMIC(CCardTesterDlg, CFloatingDlg)

CCardTesterDlg::CCardTesterDlg() : CFloatingDlg(IDD, FALSE, -1, PN_TESTER_VISIBILITY) {}

// The RGB panel's accessors; its sliders, spins and white-balance controls come later.
#include "rgb_control_dlg.h"

#include "panel_text.h"

IMPLEMENT_DYNAMIC(CRGBControlDlg, CFloatingDlg)

CRGBControlDlg::CRGBControlDlg() : CFloatingDlg(IDD, FALSE, 0, PN_RGB_REFRESH) {}

void CRGBControlDlg::OnOK() {
    NotifyParent(PN_RGB_APPLY);
}

#define VELMORA_RGB_OFFSET(Name, id)                                                               \
    int CRGBControlDlg::Get##Name() const {                                                        \
        return GetSignedText(*this, id);                                                           \
    }                                                                                              \
    void CRGBControlDlg::Set##Name(int nValue) {                                                   \
        SetSignedText(*this, id, nValue);                                                          \
    }
#define VELMORA_RGB_GAIN(Name, id)                                                                 \
    double CRGBControlDlg::Get##Name() const {                                                     \
        return GetDoubleText(*this, id);                                                           \
    }                                                                                              \
    void CRGBControlDlg::Set##Name(double dValue) {                                                \
        SetDoubleText(*this, id, dValue);                                                          \
    }

VELMORA_RGB_OFFSET(RedOffset, IDC_RGB_RED_OFFSET)
VELMORA_RGB_OFFSET(GreenOffset, IDC_RGB_GREEN_OFFSET)
VELMORA_RGB_OFFSET(BlueOffset, IDC_RGB_BLUE_OFFSET)
VELMORA_RGB_GAIN(RedGain, IDC_RGB_RED_GAIN)
VELMORA_RGB_GAIN(GreenGain, IDC_RGB_GREEN_GAIN)
VELMORA_RGB_GAIN(BlueGain, IDC_RGB_BLUE_GAIN)

// The converter panel: fourteen numeric edits (1186 to 1199, in the accessors' order) and the
// two buttons that ask the main window to apply them or to load the defaults.
#include "color_space_dlg.h"

#include "panel_text.h"

// The second argument must name the real base class, because IsKindOf walks the chain recorded
// here.
IMPLEMENT_DYNAMIC(CColorSpaceDlg, CFloatingDlg)

BEGIN_MESSAGE_MAP(CColorSpaceDlg, CFloatingDlg)
ON_BN_CLICKED(IDC_CSC_APPLY, OnApply)
ON_BN_CLICKED(IDC_CSC_DEFAULT, OnDefault)
END_MESSAGE_MAP()

CColorSpaceDlg::CColorSpaceDlg() : CFloatingDlg(IDD, FALSE, 0, PN_CSC_REFRESH) {}

// DDX_Control only binds the edit windows to m_Edit. No number is moved, so UpdateData neither
// reads nor changes what was typed; values go through the accessors below.
void CColorSpaceDlg::DoDataExchange(CDataExchange* pDX) {
    CFloatingDlg::DoDataExchange(pDX);
    // The edits are reached by id arithmetic, so the ids must stay consecutive: 1186 + 13 = 1199
    // is the last one, and kEdits is 1199 - 1186 + 1 = 14. A new id placed in between changes both
    // the count and the pairing.
    for (int i = 0; i < kEdits; ++i)
        DDX_Control(pDX, IDC_CSC_YOFF + i, m_Edit[i]);
}

// Only the code PN_CSC_APPLY is passed on. The typed numbers stay in the edits, and a handler has
// to fetch them with the getters.
void CColorSpaceDlg::OnApply() {
    NotifyParent(PN_CSC_APPLY);
}

// The edits are not touched here: they keep their text until the setters are called with the
// default values.
void CColorSpaceDlg::OnDefault() {
    NotifyParent(PN_CSC_DEFAULTS);
}

// Offsets: unsigned, redrawn at once.
#define VELMORA_CSC_OFFSET(Name, id)                                                               \
    UINT CColorSpaceDlg::Get##Name() const {                                                       \
        return GetUnsignedText(*this, id);                                                         \
    }                                                                                              \
    void CColorSpaceDlg::Set##Name(UINT nValue) {                                                  \
        SetUnsignedText(*this, id, nValue, TRUE);                                                  \
    }
// Coefficients: "%.4f".
#define VELMORA_CSC_COEFFICIENT(Name, id)                                                          \
    double CColorSpaceDlg::Get##Name() const {                                                     \
        return GetDoubleText(*this, id);                                                           \
    }                                                                                              \
    void CColorSpaceDlg::Set##Name(double dValue) {                                                \
        SetDoubleText(*this, id, dValue);                                                          \
    }
// Clip limits: the low 8 bits, unsigned, redrawn at once.
#define VELMORA_CSC_LIMIT(Name, id)                                                                \
    UINT CColorSpaceDlg::Get##Name() const {                                                       \
        return GetUnsignedText(*this, id);                                                         \
    }                                                                                              \
    void CColorSpaceDlg::Set##Name(UINT nValue) {                                                  \
        SetUnsignedText(*this, id, nValue & 0xFF, TRUE);                                           \
    }

// Each line defines one getter and setter pair bound to one edit id; the macro chosen decides the
// number format. Nothing is cached, so a getter goes back to the control at each call. Only the
// limit setters mask their input: 255 stays 255, while 256 is shown as 0 and 511 as 255. The limit
// getters apply no mask, and the offsets are not masked in either direction.
VELMORA_CSC_OFFSET(YOff, IDC_CSC_YOFF)
VELMORA_CSC_OFFSET(CrOff, IDC_CSC_CROFF)
VELMORA_CSC_OFFSET(CbOff, IDC_CSC_CBOFF)
VELMORA_CSC_COEFFICIENT(Y1, IDC_CSC_Y1)
VELMORA_CSC_COEFFICIENT(R1, IDC_CSC_R1)
VELMORA_CSC_COEFFICIENT(G1, IDC_CSC_G1)
VELMORA_CSC_COEFFICIENT(G2, IDC_CSC_G2)
VELMORA_CSC_COEFFICIENT(B1, IDC_CSC_B1)
VELMORA_CSC_LIMIT(RMin, IDC_CSC_RMIN)
VELMORA_CSC_LIMIT(RMax, IDC_CSC_RMAX)
VELMORA_CSC_LIMIT(GMin, IDC_CSC_GMIN)
VELMORA_CSC_LIMIT(GMax, IDC_CSC_GMAX)
VELMORA_CSC_LIMIT(BMin, IDC_CSC_BMIN)
VELMORA_CSC_LIMIT(BMax, IDC_CSC_BMAX)

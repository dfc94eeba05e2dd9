// The lookup-table panel: three curve controls, one per channel, turned into the SDK's table and
// back; its buttons only notify the main window.
#include "rgb_lut_dlg.h"

#include <vector>

IMPLEMENT_DYNAMIC(CRGBLutDlg, CFloatingDlg)

BEGIN_MESSAGE_MAP(CRGBLutDlg, CFloatingDlg)
ON_BN_CLICKED(IDC_LUT_TRANSFER, OnTransfer)
ON_BN_CLICKED(IDC_LUT_LOAD, OnLoad)
ON_BN_CLICKED(IDC_LUT_SAVE, OnSave)
ON_BN_CLICKED(IDC_LUT_ENABLE, OnEnableClicked)
ON_COMMAND_RANGE(IDC_LUT_RED, IDC_LUT_BLUE, OnCurveEdited)
END_MESSAGE_MAP()

namespace {

constexpr int kLevels = 256;
constexpr UINT kGammaAndPencil = QL_KIND_GAMMA | QL_KIND_PENCIL;
constexpr int kGammaIndex = 0;
constexpr int kPencilIndex = 1;

// The Input column counts as well: a table whose outputs are all straight but whose inputs are out
// of order is not an identity.
bool IsIdentity(const ORVSDI_LUT& lut) {
    for (int i = 0; i < kLevels; ++i) {
        const ORVSDI_LUTEntry& e = lut.Entries[i];
        if (e.Input != i || e.Output_R != i || e.Output_G != i || e.Output_B != i)
            return false;
    }
    return true;
}

} // namespace

// The fallback is filled here, before any window exists, so GetLUT has a complete table to give
// from the start.
CRGBLutDlg::CRGBLutDlg() : CFloatingDlg(IDD, FALSE, 0, PN_LUT_VISIBILITY) {
    for (int i = 0; i < kLevels; ++i) {
        BYTE level = BYTE(i);
        m_FallbackLUT.Entries[i] = {level, level, level, level};
    }
}

void CRGBLutDlg::DoDataExchange(CDataExchange* pDX) {
    CFloatingDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LUT_RED, m_Red);
    DDX_Control(pDX, IDC_LUT_GREEN, m_Green);
    DDX_Control(pDX, IDC_LUT_BLUE, m_Blue);
}

BOOL CRGBLutDlg::OnInitDialog() {
    // Must come first: the base class runs the data exchange that attaches the three curve
    // controls before Init is called on them.
    CFloatingDlg::OnInitDialog();
    m_Red.Init(kGammaAndPencil, RGB(243, 195, 195), RGB(255, 0, 0), kLevels);
    m_Green.Init(kGammaAndPencil, RGB(195, 243, 210), RGB(0, 225, 0), kLevels);
    m_Blue.Init(kGammaAndPencil, RGB(195, 199, 243), RGB(0, 0, 255), kLevels);
    return TRUE;
}

ORVSDI_LUT* CRGBLutDlg::GetLUT(ORVSDI_LUT* pLUT) const {
    std::vector<uint32_t> red, green, blue;
    m_Red.GetLUT(red);
    m_Green.GetLUT(green);
    m_Blue.GetLUT(blue);
    // One curve without exactly 256 values is enough to replace the whole table, so channels of
    // the fallback and of real curves never mix.
    if (red.size() != kLevels || green.size() != kLevels || blue.size() != kLevels) {
        *pLUT = m_FallbackLUT;
        return pLUT;
    }
    // The braces follow the entry's member order, blue first and input last: at level 10, red 12,
    // green 11 and blue 9 give {9, 11, 12, 10}. Each value keeps its low 8 bits.
    for (size_t i = 0; i < kLevels; ++i)
        pLUT->Entries[i] = {BYTE(blue[i]), BYTE(green[i]), BYTE(red[i]), BYTE(i)};
    return pLUT;
}

void CRGBLutDlg::SetLUT(const ORVSDI_LUT* pLUT) {
    // Handled apart so that an untouched table comes back as an adjustable gamma curve instead of
    // 256 freehand points.
    if (IsIdentity(*pLUT)) {
        for (QlLUTControl* control : {&m_Red, &m_Green, &m_Blue}) {
            control->SelectCurve(kGammaIndex);
            control->SetGamma(1.0);
        }
        return;
    }
    // Entries are taken by position; their Input is not read.
    std::vector<uint32_t> red(kLevels), green(kLevels), blue(kLevels);
    for (size_t i = 0; i < kLevels; ++i) {
        red[i] = pLUT->Entries[i].Output_R;
        green[i] = pLUT->Entries[i].Output_G;
        blue[i] = pLUT->Entries[i].Output_B;
    }
    // Selecting first moves a control still on its gamma curve to the freehand one before it
    // receives the table.
    m_Red.SelectCurve(kPencilIndex);
    m_Red.SetLUT(red);
    m_Green.SelectCurve(kPencilIndex);
    m_Green.SetLUT(green);
    m_Blue.SelectCurve(kPencilIndex);
    m_Blue.SetLUT(blue);
}

BOOL CRGBLutDlg::IsLUTEnabled() const {
    // Without a window or check box the answer is FALSE, so callers may ask before the panel is
    // created.
    return m_hWnd && ::GetDlgItem(m_hWnd, IDC_LUT_ENABLE) && IsDlgButtonChecked(IDC_LUT_ENABLE);
}

void CRGBLutDlg::SetLUTEnabled(BOOL bEnabled) {
    // A state set before the window exists is dropped, not kept for later.
    if (m_hWnd && ::GetDlgItem(m_hWnd, IDC_LUT_ENABLE))
        CheckDlgButton(IDC_LUT_ENABLE, bEnabled ? BST_CHECKED : BST_UNCHECKED);
}

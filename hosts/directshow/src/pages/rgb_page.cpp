// The RGB gain/offset page: per channel a trackbar, an offset edit with its up-down and a zero
// button, found from any of their ids as channel = (id - 1110) / 4; Link moves the three
// channels together; Analyze shows the white balance of one frame.
#include "page_controls.h"
#include "pages.h"
#include "resource.h"

#include <commctrl.h>
#include <velm_common_controls_init.h>
#include <velm_dialogs.h>

using namespace velm_capture::pages;

namespace {

using Rgb = IVelmStreamPropRGBGainOffset;

// Places of a channel's four controls within its block of ids. ControlId adds them and the message
// handlers get them back with % 4, so they must follow the order in resource.h.
constexpr int kTrack = 0, kEdit = 1, kSpin = 2, kZero = 3;

// Channel 1 with kSpin gives 1110 + 4 + 2 = 1116, the green up-down.
int ControlId(int channel, int control) {
    return IDC_RGB_FIRST + 4 * channel + control;
}

// The rows stand in channel order: OnActivate indexes the table by channel and OnApplyChanges
// counts channels while walking it, so a moved row would swap colours.
const struct {
    HRESULT (STDMETHODCALLTYPE Rgb::*get)(signed char*);
    HRESULT (STDMETHODCALLTYPE Rgb::*put)(signed char);
} kOffsets[] = {{&Rgb::get_RedOffset, &Rgb::put_RedOffset},
                {&Rgb::get_GreenOffset, &Rgb::put_GreenOffset},
                {&Rgb::get_BlueOffset, &Rgb::put_BlueOffset}};
// The gain edits lie outside the four-per-channel block, so each row carries its own dialog id.
const struct {
    int id;
    HRESULT (STDMETHODCALLTYPE Rgb::*get)(float*);
    HRESULT (STDMETHODCALLTYPE Rgb::*put)(float);
} kGains[] = {{IDC_RED_GAIN, &Rgb::get_RedGain, &Rgb::put_RedGain},
              {IDC_GREEN_GAIN, &Rgb::get_GreenGain, &Rgb::put_GreenGain},
              {IDC_BLUE_GAIN, &Rgb::get_BlueGain, &Rgb::put_BlueGain}};

} // namespace

// Registers the trackbar and up-down classes before the page can create its dialog, since a dialog
// with a control of an unregistered class normally fails to open. *phr is written only when the
// allocation fails.
CUnknown* WINAPI CVelmStreamPropRGB::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    InitCommonControls();
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    auto* page = new (std::nothrow) CVelmStreamPropRGB(pUnk);
    if (!page && phr)
        *phr = E_OUTOFMEMORY;
    return page;
}

CVelmStreamPropRGB::CVelmStreamPropRGB(LPUNKNOWN pUnk)
    : CBasePropertyPage(u"CVelmStreamPropRGB", pUnk, IDD_RGB_PAGE, IDS_RGB_TITLE) {}

HRESULT CVelmStreamPropRGB::OnConnect(IUnknown* pUnknown) {
    return QueryPageInterface(pUnknown, IID_IVelmStreamPropRGBGainOffset, &m_pRGB);
}

HRESULT CVelmStreamPropRGB::OnDisconnect() {
    ReleasePageInterface(&m_pRGB);
    return S_OK;
}

void CVelmStreamPropRGB::FillGains(float red, float green, float blue) {
    SetEditFloat(m_Dlg, IDC_RED_GAIN, red);
    SetEditFloat(m_Dlg, IDC_GREEN_GAIN, green);
    SetEditFloat(m_Dlg, IDC_BLUE_GAIN, blue);
}

HRESULT CVelmStreamPropRGB::OnActivate() {
    LONG rgb = 0;
    // Without the interface rgb stays 0, so the notice is shown and the loading below, which
    // dereferences m_pRGB, is skipped.
    if (m_pRGB)
        m_pRGB->get_RGBOut(&rgb);
    ShowRgbControls(m_Dlg, rgb == 1);
    if (rgb == 1 && m_Dlg) {
        CheckDlgButton(m_Dlg, IDC_RGB_LINK, BST_UNCHECKED);
        for (int c = 0; c < 3; ++c) {
            signed char offset = 0;
            const bool read = SUCCEEDED((m_pRGB->*kOffsets[c].get)(&offset));
            HWND track = GetDlgItem(m_Dlg, ControlId(c, kTrack));
            SendMessageW(track, TBM_SETRANGEMIN, FALSE, -127);
            // The range matches ClampOffset's. Only this second range message asks for a redraw.
            SendMessageW(track, TBM_SETRANGEMAX, TRUE, 127);
            SendMessageW(track, TBM_SETTICFREQ, 25, 0);
            SendDlgItemMessageW(m_Dlg, ControlId(c, kSpin), UDM_SETRANGE32, WPARAM(-127), 127);
            // After a failed read the channel keeps its controls and its remembered offset.
            if (read) {
                MoveControls(c, offset);
                SetEditInt(m_Dlg, ControlId(c, kEdit), offset);
                m_offsets[c] = offset;
            }
        }
        for (const auto& gain : kGains) {
            float value = 0;
            if (SUCCEEDED((m_pRGB->*gain.get)(&value)))
                SetEditFloat(m_Dlg, gain.id, value);
        }
    }
    // Filling the edits sends EN_CHANGE, which marks the page dirty. Clearing the flag last keeps
    // a freshly loaded page from counting as edited.
    m_bDirty = FALSE;
    return S_OK;
}

void CVelmStreamPropRGB::MoveControls(int c, int v) {
    SendDlgItemMessageW(m_Dlg, ControlId(c, kTrack), TBM_SETPOS, TRUE, v);
    SendDlgItemMessageW(m_Dlg, ControlId(c, kSpin), UDM_SETPOS32, 0, v);
}

// While linked, the step is measured from channel c's remembered offset. With offsets 10, 20, 30
// and red moved to 15, d is 5 and the controls go to 15, 25, 35. Without `store` the remembered
// offsets stay, so the next drag message measures from the same start and the steps do not add up.
void CVelmStreamPropRGB::SetChannel(int c, int v, bool store) {
    if (IsDlgButtonChecked(m_Dlg, IDC_RGB_LINK) != BST_CHECKED) {
        MoveControls(c, v);
        if (store)
            m_offsets[c] = v;
        return;
    }
    // Taken before the loop, because storing changes m_offsets[c] on the way.
    const int d = v - m_offsets[c];
    for (int k = 0; k < 3; ++k) {
        MoveControls(k, m_offsets[k] + d);
        if (store)
            m_offsets[k] += d;
    }
}

// While linked, the other channels shift by the same step: zeroing red at 10, 20, 30 gives 0, 10,
// 20.
void CVelmStreamPropRGB::OnZero(int c) {
    if (IsDlgButtonChecked(m_Dlg, IDC_RGB_LINK) == BST_CHECKED) {
        SetChannel(c, 0, true);
        return;
    }
    MoveControls(c, 0);
    m_offsets[c] = 0;
}

void CVelmStreamPropRGB::OnAnalyze() {
    if (!m_pRGB)
        return;
    BYTE red = 0, green = 0, blue = 0;
    float gains[3] = {1.0f, 1.0f, 1.0f};
    // A failed analysis changes nothing.
    if (FAILED(m_pRGB->AutoWB(&red, &green, &blue, &gains[0], &gains[1], &gains[2])))
        return;
    // The gains go into the edits here; OnApplyChanges later reads them back from there and puts
    // them.
    FillGains(gains[0], gains[1], gains[2]);
    WCHAR text[64];
    swprintf(text, 64, u"Mean RGB = {%d,%d,%d}", red, green, blue);
    SetDlgItemTextW(m_Dlg, IDC_RGB_MEAN, text);
    SetDirty();
}

INT_PTR CVelmStreamPropRGB::OnScroll(WPARAM wParam, LPARAM lParam) {
    // A window's own scroll bar sends a NULL handle, whose id of 0 fails the range test, and the
    // message goes to the base page.
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    if (id < IDC_RGB_FIRST || id > IDC_RGB_LAST)
        return FALSE;
    SetDirty();
    const int c = (id - IDC_RGB_FIRST) / 4;
    const int code = LOWORD(wParam);
    // During a drag the position comes with the message and is shown but not stored.
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
        // Narrowing the high word brings back the sign: 0xFF81 becomes -127.
        SetChannel(c, static_cast<signed char>(HIWORD(wParam)), false);
        return TRUE;
    }
    // The other codes, among them the one that ends a scroll, ask the control for its position and
    // store it, which commits a drag as one step.
    const bool track = (id - IDC_RGB_FIRST) % 4 == kTrack;
    const int position =
        track ? int(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0))
              : int(SendMessageW(reinterpret_cast<HWND>(lParam), UDM_GETPOS32, 0, 0));
    SetChannel(c, position, true);
    return TRUE;
}

INT_PTR CVelmStreamPropRGB::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id >= IDC_RGB_FIRST && id <= IDC_RGB_LAST) {
            const int c = (id - IDC_RGB_FIRST) / 4;
            const int control = (id - IDC_RGB_FIRST) % 4;
            // Typing only marks the page dirty. The trackbars follow when the edit loses the
            // focus, so a half-typed number does not move them.
            if (control == kEdit && code == EN_CHANGE) {
                SetDirty();
                return TRUE;
            }
            if (control == kEdit && code == EN_KILLFOCUS) {
                // Text without a number counts as 0, and 300 is cut to 127 before the channel
                // moves.
                SetChannel(c, ClampOffset(ParseLong(EditText(hwnd, id))), true);
                return TRUE;
            }
            if (control == kZero && code == BN_CLICKED)
                OnZero(c); // and on to the base page
        } else if (id >= IDC_RED_GAIN && id <= IDC_BLUE_GAIN && code == EN_CHANGE) {
            SetDirty();
            return TRUE;
        } else if (id == IDC_RGB_UNITY && code == BN_CLICKED && m_pRGB) {
            RGBGainOffset defaults{};
            if (SUCCEEDED(m_pRGB->get_DefaultRGBGainOffset(&defaults))) {
                FillGains(defaults.RedGain, defaults.GreenGain, defaults.BlueGain);
                SetDirty();
            }
            return TRUE;
        } else if (id == IDC_RGB_ANALYZE && code == BN_CLICKED) {
            OnAnalyze();
            return TRUE;
        }
        break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (OnScroll(wParam, lParam))
            return TRUE;
        break;
    case WM_CTLCOLORSTATIC:
        if (INT_PTR brush = NoticeColour(hwnd, wParam, lParam))
            return brush;
        break;
    default:
        break;
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

HRESULT CVelmStreamPropRGB::OnApplyChanges() {
    if (!m_pRGB)
        return E_NOINTERFACE;
    // The puts run between this call and put_FreezeUpdate(0), whose result is the one returned.
    m_pRGB->put_FreezeUpdate(1);
    if (m_Dlg) {
        int c = 0;
        // Read from the edits and not from m_offsets, so a number typed but not yet taken over on
        // focus loss is applied too.
        for (const auto& offset : kOffsets)
            (m_pRGB->*offset.put)(ClampOffset(ParseLong(EditText(m_Dlg, ControlId(c++, kEdit)))));
        for (const auto& gain : kGains)
            (m_pRGB->*gain.put)(ParseFloat(EditText(m_Dlg, gain.id)));
    }
    HRESULT hr = m_pRGB->put_FreezeUpdate(0);
    m_bDirty = FALSE;
    return hr;
}

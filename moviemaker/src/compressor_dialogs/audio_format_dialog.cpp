// Dialog 101: the audio compressor's capabilities as lines, the details of the selected one, and
// OK keeping its first 18 bytes as the format AudioCompressorConfig applies.
#include "compressor_dialogs.h"

#include "audio_caps.h"
#include "resource.h"
#include "writer/avi_writer.h"

#include <velm_dialogs.h>

#include <algorithm>
#include <cstring>

using velm::com::ComPtr;

namespace {

// What the dialog read from the compressor at WM_INITDIALOG.
struct AudioFormatDialog {
    // Borrowed for the length of the modal dialog; no reference is taken here.
    IBaseFilter* compressor;
    ComPtr<IAMStreamConfig> config; // null when it offers no audio capabilities
};

// Null until WM_INITDIALOG has stored the pointer; messages such as WM_SETFONT arrive earlier, so
// the dialog procedure tests for it.
AudioFormatDialog* StateOf(HWND dialog) {
    return reinterpret_cast<AudioFormatDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

LRESULT ToList(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageW(dialog, IDC_FORMAT_LIST, message, wParam, lParam);
}

void AddLine(HWND dialog, const WCHAR* text, LPARAM capability) {
    LRESULT line = ToList(dialog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (line >= 0)
        ToList(dialog, LB_SETITEMDATA, WPARAM(line), capability);
}

void FillList(HWND dialog, AudioFormatDialog& state) {
    ToList(dialog, LB_RESETCONTENT);
    HRESULT enumResult = S_OK;
    ComPtr<IAMStreamConfig> config = LastStreamConfig(state.compressor, &enumResult);
    int count = 0;
    if (!HasAudioCaps(config.get(), &count)) {
        // The -1 makes SelectedCapability report this line as no choice, so OK keeps no format.
        AddLine(dialog, u"No Capabilitity Formats", -1);
        return;
    }
    state.config = config;
    for (int i = 0; i < count; ++i) {
        MediaTypeHolder type;
        const WAVEFORMATEX* wf = ReadWaveCapability(config.get(), i, &type);
        if (!wf)
            continue;
        WCHAR channels[32] = u"Mono";
        if (wf->nChannels == 2)
            swprintf(channels, 32, u"Stereo");
        else if (wf->nChannels > 2)
            swprintf(channels, 32, u"%d channels", int(wf->nChannels));
        int kbs = KiloBytesPerSecond(*wf);
        WCHAR line[128];
        // Both rates come from the same kilobyte figure: 16 kB/s is shown as 128 kbps.
        swprintf(line, 128, u"%d kbps  %d Hz %s    %d kB/s\n", 8 * kbs, int(wf->nSamplesPerSec),
                 channels, kbs);
        AddLine(dialog, line, i);
    }
}

// The capability index of the selected line, or -1.
int SelectedCapability(HWND dialog, int* line) {
    *line = int(ToList(dialog, LB_GETCURSEL));
    // A line without a capability already carries -1, so it looks the same to callers as no
    // selection.
    return *line < 0 ? -1 : int(ToList(dialog, LB_GETITEMDATA, WPARAM(*line)));
}

// Reads the capability afresh when the selection changes; if it cannot be read, the fields keep
// their former text.
void ShowDetails(HWND dialog, const AudioFormatDialog& state) {
    int line = -1;
    int capability = SelectedCapability(dialog, &line);
    MediaTypeHolder type;
    const WAVEFORMATEX* wf = state.config && capability >= 0
                                 ? ReadWaveCapability(state.config.get(), capability, &type)
                                 : nullptr;
    if (wf) {
        WCHAR text[64];
        swprintf(text, 64, u"0x%04X", unsigned(wf->wFormatTag));
        SetDlgItemTextW(dialog, IDC_FORMAT_ID, text);
        swprintf(text, 64, u"%d bytes", int(wf->nBlockAlign));
        SetDlgItemTextW(dialog, IDC_BLOCK_BYTES, text);
        swprintf(text, 64, u"%d bytes/sec", int(wf->nAvgBytesPerSec));
        SetDlgItemTextW(dialog, IDC_DATA_RATE, text);
        // Blocks per second in tenths; MulDiv answers -1 for a block alignment of 0.
        long tenths = std::max(MulDiv(int(wf->nAvgBytesPerSec), 10, wf->nBlockAlign), 0);
        // For 16000 bytes a second in blocks of 384, MulDiv rounds 416.67 to 417 tenths, shown as
        // 41.7.
        swprintf(text, 64, u"%ld.%c blocks/sec", tenths / 10, WCHAR(u'0' + tenths % 10));
        SetDlgItemTextW(dialog, IDC_GRANULARITY, text);
    }
    if (line >= 0)
        ToList(dialog, LB_SETCURSEL, WPARAM(line));
}

// OK: the selected capability's format becomes the kept one; no selection clears it.
void KeepSelectedFormat(HWND dialog, const AudioFormatDialog& state) {
    // Cleared first, so the early return below leaves no format kept from a previous visit.
    g_pAudioCompressFormat.reset();
    int line = -1;
    int capability = SelectedCapability(dialog, &line);
    MediaTypeHolder type;
    if (!state.config || capability < 0 ||
        !ReadWaveCapability(state.config.get(), capability, &type))
        return;
    auto kept = std::make_unique<WAVEFORMATEX>();
    memset(kept.get(), 0, sizeof(WAVEFORMATEX));
    // A shorter format block leaves the remaining bytes zero; a longer one loses its extension,
    // while cbSize is copied as it stands.
    memcpy(kept.get(), type.mt->pbFormat,
           std::min<size_t>(type.mt->cbFormat, sizeof(WAVEFORMATEX)));
    g_pAudioCompressFormat = std::move(kept);
}

} // namespace

INT_PTR CALLBACK AudioFormatDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // lParam is the AudioFormatDialog passed by ShowAudioFormatDialog, kept in the dialog's
        // own slot for later messages.
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        if (auto* state = StateOf(hDlg))
            FillList(hDlg, *state);
        return TRUE;
    }
    AudioFormatDialog* state = StateOf(hDlg);
    if (message != WM_COMMAND || !state)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        KeepSelectedFormat(hDlg, *state);
        EndDialog(hDlg, 1);
        break;
    case IDCANCEL:
        EndDialog(hDlg, 0);
        break;
    case IDC_FORMAT_LIST:
        if (HIWORD(wParam) == LBN_SELCHANGE)
            ShowDetails(hDlg, *state);
        break;
    default:
        break;
    }
    return TRUE;
}

INT_PTR ShowAudioFormatDialog(HINSTANCE module, HWND parent, IBaseFilter* compressor) {
    // The state can live on the stack because DialogBoxParamW returns after the dialog has closed.
    // The result is 1 for OK, 0 for Cancel, and normally -1 when the dialog could not be created.
    AudioFormatDialog state{compressor, {}};
    return DialogBoxParamW(module, MAKEINTRESOURCEW(IDD_AUDIO_FORMAT), parent, AudioFormatDlgProc,
                           reinterpret_cast<LPARAM>(&state));
}

/*
 * Shows the modal settings dialog and hands the audio and video choices back to the host in a
 * block of two integers. The recorder's state travels to the dialog procedure as the init
 * parameter and is kept in the window's user data, so later messages find it. The lists start from
 * the state's choices, and only OK writes the selection back. When the dialog has closed, the
 * block is filled from the state, whichever button ended it.
 */
#include "options.h"

#include "module/module.h"
#include "recorder/recorder.h"
#include "resource.h"

#include "velm/win32/text.h"

#include <string>

namespace {

void Set(HWND dialog, int id, const std::u16string& text) {
    SetDlgItemTextW(dialog, id, text.c_str());
}

std::u16string Number(unsigned value) {
    return velm::win32::to_utf16(std::to_string(value));
}

// The position in a list is the stored choice: audio 0 is 24 bits and 1 is 16 bits, video 0 is
// YUY2 and 1 is RGB24. The order of the texts must therefore stay, and the boxes must not sort:
// sorted, RGB24 would come before YUY2 and swap the two values.
void FillLists(HWND dialog, const RecorderState& state) {
    HWND audio = GetDlgItem(dialog, IDC_AUDIO_FORMAT);
    for (const WCHAR* text : {u"24 bits", u"16 bits"})
        SendMessageW(audio, CB_ADDSTRING, 0, LPARAM(text));
    SendMessageW(audio, CB_SETCURSEL, WPARAM(state.m_nAudioChoice), 0);
    HWND output = GetDlgItem(dialog, IDC_OUTPUT_FORMAT);
    for (const WCHAR* text : {u"YUY2", u"RGB24"})
        SendMessageW(output, CB_ADDSTRING, 0, LPARAM(text));
    SendMessageW(output, CB_SETCURSEL, WPARAM(state.m_nVideoChoice), 0);
}

// The input as the board reports it now; without a lock, dashes.
void FillStatus(HWND dialog, const RecorderState& state) {
    ORVSDI_CameraStatus status{};
    // On failure the fields keep the texts they have in the dialog's resource.
    if (ORVSDI_GetCameraStatus(state.m_hGrabber, 0, &status) != ORVSDI_STATUS_OK)
        return;
    // Any mode other than progressive is shown as interlaced.
    const bool interlaced = status.Mode != CAMERA_MODE_PROGRESSIVE;
    if (status.Flags & CAMERA_FLAG_LOCKED) {
        // Height, scan letter and rate in one text: 720 lines, progressive, at rate 50 give
        // "720p@50".
        Set(dialog, IDC_FORMAT,
            Number(status.Height) + (interlaced ? u"i" : u"p") + u"@" + Number(status.Rate));
        Set(dialog, IDC_MODE, interlaced ? u"Interlaced" : u"Progressive");
        Set(dialog, IDC_RATE, Number(status.Rate));
        Set(dialog, IDC_PIXELS_PER_LINE, Number(status.Width));
        Set(dialog, IDC_LINES_PER_FRAME, Number(status.Height));
        Set(dialog, IDC_STANDARD_ID, Number(status.Standard));
        Set(dialog, IDC_SMPTE, status.SMPTE ? u"Yes" : u"No");
        Set(dialog, IDC_LOCKED, u"Yes");
    } else {
        for (int id : {IDC_FORMAT, IDC_MODE, IDC_RATE, IDC_PIXELS_PER_LINE, IDC_LINES_PER_FRAME,
                       IDC_SMPTE, IDC_STANDARD_ID})
            Set(dialog, id, u"-");
        Set(dialog, IDC_LOCKED, u"No");
    }
    // Written with or without a lock, since the audio flag is read separately from it.
    Set(dialog, IDC_AUDIO_PRESENT, (status.Flags & CAMERA_FLAG_AUDIO_PRESENT) ? u"Yes" : u"No");
}

// CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected. The choice then keeps its
// old value, so the state never takes anything but 0 or 1 from here.
void TakeChoice(HWND dialog, int id, int& choice) {
    const LRESULT selected = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    if (selected == 0 || selected == 1)
        choice = int(selected);
}

INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer; a dialog gets some messages, such as
    // WM_SETFONT, before that one.
    auto* state = reinterpret_cast<RecorderState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        state = reinterpret_cast<RecorderState*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        FillLists(dialog, *state);
        FillStatus(dialog, *state);
        // TRUE lets the system give the focus to the first control.
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_OK:
            TakeChoice(dialog, IDC_AUDIO_FORMAT, state->m_nAudioChoice);
            TakeChoice(dialog, IDC_OUTPUT_FORMAT, state->m_nVideoChoice);
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_CANCEL:
        case IDCANCEL: // Escape and the close box
            // The state has not been touched up to here, so leaving this way drops whatever was
            // selected in the lists.
            EndDialog(dialog, 1);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

// The dialog comes from the plug-in's own resources, over the window the user works in.
int recmod_ShowOptions(RecStdParams* pStd, RecOptions* options) {
    RecorderState* state = GetRecorderState();
    if (!state || !options)
        return 1;
    int32_t* block = options->block;
    // The block comes from the host's allocator and stays in options, so a call that already
    // brings one reuses it. Without memory the answer is 6 and options is unchanged.
    if (!block) {
        block = static_cast<int32_t*>(RecorderHostAlloc(pStd, 2 * sizeof(int32_t)));
        if (!block)
            return 6;
        options->block = block;
    }
    // With no_dialog set the block is returned as these zeros, whatever the state holds.
    block[0] = 0;
    block[1] = 0;
    if (options->no_dialog != 0)
        return 0;
    // Returns only after EndDialog, so the state is final when it is read below. The dialog's own
    // result is not used: after a cancel the block gets the choices as they were before.
    DialogBoxParamW(GetRecorderModuleHandle(), MAKEINTRESOURCEW(IDD_CAPTURE_SETTINGS),
                    GetForegroundWindow(), OptionsDialogProc, reinterpret_cast<LPARAM>(state));
    // Video is in slot 0 and audio in slot 1. YUY2 with 16 bits gives 0 and 1.
    block[1] = state->m_nAudioChoice;
    block[0] = state->m_nVideoChoice;
    return 0;
}

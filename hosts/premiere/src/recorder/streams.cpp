// The board's grabs while the host shows its capture window: audio (port 1) played through the
// wave-out player, video (port 0) drawn into the preview, both queued while recording.
#include "recorder.h"

namespace {

constexpr BYTE kVideoPort = 0;
constexpr BYTE kAudioPort = 1;

void StopPort(RecorderState& state, BYTE port) {
    ORVSDI_StopGrab(state.m_hGrabber, port);
    ORVSDI_ReleaseDMAAccess(state.m_hGrabber, port);
}

// 0, or 99 without a board, 2 when the audio port, 3 when the video port cannot be taken or
// started. A failure leaves nothing started.
// Takes the port and starts its grab into `context` in the format of m_CameraData; false leaves
// the port free.
bool StartPort(RecorderState& state, BYTE port, RecorderStreamContext& context) {
    if (ORVSDI_GetDMAAccess(state.m_hGrabber, port) != ORVSDI_STATUS_OK)
        return false;
    if (ORVSDI_StartGrab(state.m_hGrabber, port, 0, &state.m_CameraData, RecorderCallbackEntry,
                         &context) == ORVSDI_STATUS_OK)
        return true;
    ORVSDI_ReleaseDMAAccess(state.m_hGrabber, port);
    return false;
}

int OpenStreams(RecorderState& state) {
    if (!state.m_hGrabber)
        return 99;
    state.m_CameraData = {};
    bool audioStarted = false;
    if (state.m_bAudioAvailable) {
        state.m_CameraData.AudioSampleFormat =
            state.m_nAudioChoice == 0 ? AUDIO_FORMAT_24BIT : AUDIO_FORMAT_16BIT;
        if (!StartPort(state, kAudioPort, state.m_AudioContext))
            return 2;
        state.m_WaveOut.Open(2, 48000, state.m_nAudioChoice == 0 ? 24 : 16);
        audioStarted = true;
    }
    if (state.m_bVideoAvailable) {
        state.m_CameraData.PixelFormat =
            state.m_nVideoChoice == 0 ? PIXEL_FORMAT_YCRCB_16BIT : PIXEL_FORMAT_RGB_24BIT;
        if (!StartPort(state, kVideoPort, state.m_VideoContext)) {
            if (audioStarted) {
                StopPort(state, kAudioPort);
                state.m_WaveOut.Close();
            }
            return 3;
        }
    }
    return 0;
}

} // namespace

// The preview is taken on every call; the streams start once, and again after a failed start.
int RecorderStartStreams(RecInstance* instance, RecPreview* preview) {
    RecorderState* state = GetRecorderState();
    if (!state || !instance)
        return 1;
    RecorderCopyPreview(*state, *instance);
    if (!preview)
        return 1;
    if (state->m_bStreamsStarted)
        return 0;
    const int result = OpenStreams(*state);
    RecorderSizeReport(instance);
    state->m_bStreamsStarted = result == 0;
    return result;
}

void RecorderStopStreams(RecorderState& state) {
    if (!state.m_bStreamsStarted)
        return;
    state.m_bStreamsStarted = false;
    if (state.m_bVideoAvailable)
        StopPort(state, kVideoPort);
    if (state.m_bAudioAvailable) {
        StopPort(state, kAudioPort);
        state.m_WaveOut.Close();
    }
    state.m_BufferPool.Release();
}

// The recording about to start: its file, its movie writer and the host's callbacks.
#include "queue_lock.h"

#include "TalMovieMaker.h"

#include <algorithm>

// Leaves the file name and movie identifier in the state for RecorderStartRecording. Answers 2 for
// an audio-only recording without audio input, and 1 for a missing argument or a movie that could
// not be set up.
int recmod_PrepRecord8(RecInstance* instance, RecPrepParams* prep) {
    RecorderState* state = GetRecorderState();
    if (!state || !instance || !prep)
        return 1;
    if (prep->record_video == 0 && !state->m_bAudioAvailable) {
        MessageBoxW(state->Preview().hWnd, u"This card doesn't support audio", u"Error", MB_OK);
        return 2;
    }
    const WCHAR* name = prep->file_name;
    // The search ends at 255 characters, so a longer name is cut there and the last of the 256
    // elements is left for the terminator.
    const size_t length = std::find(name, name + 255, u'\0') - name;
    std::copy_n(name, length, state->m_szFileName);
    state->m_szFileName[length] = u'\0';

    // The movie made at startup or by an earlier preparation is released before its identifier is
    // overwritten.
    if (state->m_uMovieId) {
        TalMovieMakerRelease(state->m_uMovieId);
        state->m_uMovieId = 0;
    }
    const ORVSDI_CameraStatus& status = state->m_CameraData.CameraStatus;
    const DWORD fps = RecorderFps(state->m_CameraData);
    const UINT pixelFormat = state->m_nVideoChoice == 0 ? MOVIE_PIXEL_YUY2 : MOVIE_PIXEL_RGB24;
    HRESULT hr = TalMovieMakerInitEx(status.Width, status.Height, double(fps), &pixelFormat,
                                     &state->m_uMovieId);
    if (SUCCEEDED(hr))
        hr = TalMovieMakerSetAudioStream(state->m_uMovieId, state->m_nAudioChoice == 0 ? 24 : 16);
    // A movie that could not be set up is not recorded into: the start refuses identifier 0.
    if (FAILED(hr) && state->m_uMovieId) {
        TalMovieMakerRelease(state->m_uMovieId);
        state->m_uMovieId = 0;
    }
    // Kept apart from the camera data, which recmod_Open refreshes, so the recording has a fixed
    // rate.
    state->m_dwRecordFps = fps;

    {
        // RecorderEnqueue reads both flags under this lock on the grab threads, so it sees them
        // change together.
        RecorderQueueLock lock(*state);
        state->m_bRecordVideo = prep->record_video != 0;
        state->m_bRecordAudio = prep->record_audio != 0;
    }
    // RecorderStartRecording later calls the start function stored here; the capture steps and the
    // stop call the status function.
    instance->record_video = prep->record_video;
    instance->record_audio = prep->record_audio;
    instance->status = prep->status;
    instance->start = prep->start;
    instance->prep_value619 = prep->value619;
    instance->prep_value610 = prep->value610;
    // RecorderCaptureStep passes this count to the host, beginning at 0 for each recording.
    instance->counter = 0;
    prep->fps = int16_t(fps);
    prep->fraction = 0;
    RecorderSizeReport(instance);
    return SUCCEEDED(hr) ? 0 : 1;
}

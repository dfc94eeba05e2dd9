// AVI recording on the saving thread: the writer set up for the first record's format, the
// frame and audio hand-offs with their numbering across counter wraps, and the error box.
#include "capture/save_thread_state.h"
#include "frame/main_frame.h"
#include "live/frame_holder.h"
#include "panels/file_naming.h"

#include <errors.h>

namespace {

bool SameGeometry(const ORVSDI_CameraData& a, const ORVSDI_CameraData& b) {
    return a.PixelFormat == b.PixelFormat && a.CameraStatus.Width == b.CameraStatus.Width &&
           a.CameraStatus.Height == b.CameraStatus.Height;
}

UINT AudioBits(const CaptureModeOptions& avi, DWORD audioFormat) {
    if (!avi.SaveAudio)
        return 0;
    return audioFormat == AUDIO_FORMAT_24BIT ? 24 : audioFormat == AUDIO_FORMAT_16BIT ? 16 : 0;
}

} // namespace

HRESULT CMainFrame::SetupMovieWriter(const ORVSDI_CameraData& camera,
                                     const CaptureModeOptions& avi) {
    const ORVSDI_CameraStatus& status = camera.CameraStatus;
    // Leaves the current recording in place, and the success code lets StartMovieRecording go on
    // with it.
    if (!status.Width || !status.Height)
        return S_OK;
    const bool rgb = camera.PixelFormat == PIXEL_FORMAT_RGB_24BIT;
    // An interlaced mode counts fields, two to a frame: 60 becomes 30.
    const int rate = status.Mode == CAMERA_MODE_INTERLACED ? status.Rate / 2 : status.Rate;
    // RGB rows are recorded top-down.
    HRESULT hr = m_AVIWriter.Init(status.Width, rgb ? -int(status.Height) : int(status.Height),
                                  rate, rgb ? MOVIE_PIXEL_RGB24 : MOVIE_PIXEL_YUY2,
                                  AudioBits(avi, camera.AudioSampleFormat));
    if (FAILED(hr))
        return hr;
    BYTE hasDialog = 0;
    return m_AVIWriter.Calls().SetCompressor(m_AVIWriter.m_nId, avi.CompressorName, &hasDialog);
}

bool CMainFrame::StartMovieRecording(CSaveThreadState& state, const CCaptureFrame& record,
                                     const CaptureModeOptions& avi) {
    HRESULT hr = SetupMovieWriter(record.m_CameraData, avi);
    // Wraps are counted per file. A last value of 0 cannot exceed the first frame's number, so the
    // first frame is not taken for a wrap.
    m_nFrameNumberWraps = m_nTimeStampWraps = 0;
    m_nLastFrameNumber = m_nLastTimeStamp = 0;
    if (SUCCEEDED(hr)) {
        WCHAR name[MAX_PATH]{};
        lstrcpynW(name, avi.FileName, MAX_PATH);
        ReplaceFileExtension(name, MAX_PATH, FileExtension(CAPTURE_AVI, 0));
        CreateFileFolder(name);
        hr = m_AVIWriter.Calls().StartMovieRecord(m_AVIWriter.m_nId, name);
    }
    if (FAILED(hr)) {
        // One box, and the capture ends as with a refused frame.
        AbortRecording(hr);
        return false;
    }
    state.recording = record.m_CameraData;
    m_bMovieStarted = true;
    return true;
}

// The capture ends before the queue is emptied; in the other order the grab threads could fill it
// again.
void CMainFrame::AbortRecording(HRESULT hr) {
    ShowMovieError(m_hWnd, hr);
    EndCaptureFromThread(0);
    DiscardQueuedRecords();
}

// Extends the 32-bit stamp: after one wrap a stamp of 5 counts as 4294967301 and is returned as
// 42949673010.
ULONGLONG CMainFrame::MovieTime(DWORD timeStamp) const {
    return ((m_nTimeStampWraps << 32) + timeStamp) * 10;
}

// Extends a counter that wraps at 16 bits: number 2 after one wrap becomes 65538.
ULONGLONG CMainFrame::MovieFrameNumber(DWORD frameNumber) const {
    return (m_nFrameNumberWraps << 16) + frameNumber;
}

void CMainFrame::WriteMovieFrame(CSaveThreadState& state, const CCaptureFrame& record,
                                 const CaptureModeOptions& avi) {
    // A recording keeps the format it started with.
    if (m_bMovieStarted && !SameGeometry(state.recording, record.m_CameraData)) {
        ++state.nUnwritten;
        return;
    }
    const bool rgb = record.m_CameraData.PixelFormat == PIXEL_FORMAT_RGB_24BIT;
    int stride = 0;
    // The decoded format must agree with the pixel code SetupMovieWriter chose for the same camera
    // format, or the writer would misread the rows.
    BYTE* picture = state.buffer.Decode(
        record, rgb ? PIXEL_FORMAT_RGB_24BIT : PIXEL_FORMAT_YCRCB_16BIT, &stride);
    if (!picture) {
        ++state.nUnwritten;
        return;
    }
    // The overlay goes into the decoded copy, so it becomes part of the movie. The file is started
    // only below, so a first frame that cannot be decoded creates none.
    m_OverlayManager.Draw(picture, stride, record, avi, rgb ? 3 : 2);
    // A frame the writer refused was reported in its own box.
    if (!m_bMovieStarted && !StartMovieRecording(state, record, avi))
        return;
    const DWORD f = record.m_FrameInfo.dwFrameNumber;
    const DWORD t = record.m_FrameInfo.dwTimeStamp;
    // A drop of more than half the range is a wrap, a smaller one a late frame. From 65535 to 2
    // the drop is 65533 and counts; from 100 to 98 it is 2 and does not. Testing the order first
    // keeps the unsigned subtraction from underflowing.
    if (m_nLastFrameNumber > f && m_nLastFrameNumber - f > 0x7FFF)
        ++m_nFrameNumberWraps;
    if (m_nLastTimeStamp > t && m_nLastTimeStamp - t > 0x7FFFFFFF)
        ++m_nTimeStampWraps;
    m_nLastFrameNumber = f;
    m_nLastTimeStamp = t;
    const UINT size = UINT(record.m_CameraData.CameraStatus.Height * stride);
    const HRESULT hr = m_AVIWriter.Calls().AddMovieFrame2(m_AVIWriter.m_nId, picture, size,
                                                          MovieTime(t), MovieFrameNumber(f));
    if (FAILED(hr)) {
        AbortRecording(hr);
        return;
    }
    ++state.nFilesWritten;
}

void CMainFrame::WriteMovieAudio(CSaveThreadState& state, const CCaptureFrame& record,
                                 const CaptureModeOptions& avi) {
    // An audio record can be the one that starts the file; its camera data then sets the picture
    // format.
    if (!m_bMovieStarted && !StartMovieRecording(state, record, avi))
        return;
    const ORVSDI_FrameInfo& info = record.m_FrameInfo;
    const DWORD bytes = CFrameHolder::AudioBlockBytes(info, record.m_CameraData.AudioSampleFormat);
    const HRESULT hr = m_AVIWriter.Calls().AddAudioSample2(m_AVIWriter.m_nId, info.lpRawBuffer,
                                                           bytes, MovieTime(info.dwTimeStamp),
                                                           MovieFrameNumber(info.dwFrameNumber));
    if (FAILED(hr))
        AbortRecording(hr);
}

void CMainFrame::StopMovieRecording(CSaveThreadState& state) {
    // After a refused frame the flag is still set, so the file is closed here; the next record
    // then starts a new one.
    if (m_bMovieStarted) {
        m_nLastFrameNumber = 0;
        m_AVIWriter.Calls().StopMovieRecord(m_AVIWriter.m_nId);
        m_bMovieStarted = false;
    }
    // Only now is no hand-off reading the picture.
    state.buffer.Free();
}

BOOL CMainFrame::ShowMovieError(HWND hOwner, HRESULT hr) {
    // Success codes above zero, such as S_FALSE, show no box either.
    if (hr >= 0)
        return FALSE;
    CString text;
    if (hr == MOVIE_E_TIMEOUT) {
        text = u"AVI Writer timeout";
    } else {
        WCHAR buffer[MAX_ERROR_TEXT_LEN]{};
        // Returns 0 for a code it has no text for; the code itself is then shown, E_FAIL as
        // 0x80004005.
        if (AMGetErrorTextW(hr, buffer, MAX_ERROR_TEXT_LEN))
            text = buffer;
        else
            text.Format(u"Unknown Error: 0x%2x", unsigned(hr));
    }
    MessageBoxW(hOwner, text, u"AVI Error!", MB_OK | MB_ICONERROR);
    return TRUE;
}

// The saving thread: writes the queued records as image files or hands them to the movie
// writer, one capture after another, until the main window tells it to quit.
#include "capture/capture_lock.h"
#include "capture/save_thread_state.h"
#include "frame/main_frame.h"
#include "panels/file_naming.h"

#include <objbase.h>

#include <utility>

namespace {

// Writes the bytes unchanged; true only when all of them reached the file.
bool WriteRawFile(const std::u16string& name, const ORVSDI_FrameInfo& info) {
    // CREATE_ALWAYS replaces a file that already has this name, and the share mode of 0 keeps
    // others from opening it until the handle is closed.
    velm::win32::UniqueHandle file(
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    // Success of the call is not enough: the byte count has to match too, so a file cut short is
    // reported as not written.
    return file && WriteFile(file.get(), info.lpRawBuffer, info.dwRawSize, &written, nullptr) &&
           written == info.dwRawSize;
}

} // namespace

// COM is set up and torn down on this same thread. The state that RunSavingLoop keeps is local to
// it, so its buffer is gone before CoUninitialize runs.
UINT CMainFrame::SaveThreadProc(LPVOID pParam) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    static_cast<CMainFrame*>(pParam)->RunSavingLoop();
    CoUninitialize();
    return 0;
}

// Blocks between captures. When both events are set the wait reports the lower index, so quit wins
// over start. The start event is reset in either case, and a result other than start, a failed
// wait included, returns false and ends the saving loop.
bool CMainFrame::WaitForSavingStart() {
    const HANDLE events[] = {m_evQuit.get(), m_evStartSaving.get()};
    const DWORD which = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    ResetEvent(m_evStartSaving.get());
    return which == WAIT_OBJECT_0 + 1;
}

// The order of the handles is the priority, as the wait reports the lowest signalled one. If a
// frame and a stop are both pending, the queue is written first and the stop is seen on the next
// pass, so records queued before the stop still belong to the capture being finished.
void CMainFrame::RunSavingLoop() {
    CSaveThreadState state;
    bool running = WaitForSavingStart();
    while (running) {
        const HANDLE events[] = {m_evFrameAvailable.get(), m_evQuit.get(), m_evStopCapture.get()};
        switch (WaitForMultipleObjects(3, events, FALSE, INFINITE)) {
        case WAIT_OBJECT_0:
            // The reset comes before the queue is emptied: an event set during the writing then
            // causes another pass, while a reset afterwards could wipe it out and leave a record
            // waiting.
            ResetEvent(m_evFrameAvailable.get());
            WriteQueuedRecords(state);
            break;
        case WAIT_OBJECT_0 + 2:
            // Both events are cleared before the next WaitForSavingStart. A start left over would
            // begin another round at once, and a stop left over would end that round at its first
            // wait.
            ResetEvent(m_evStartSaving.get());
            ResetEvent(m_evStopCapture.get());
            StopMovieRecording(state);
            // Must precede the clearing of the count below; a capture that wrote nothing does not
            // call NextFileName.
            if (state.nFilesWritten)
                NextFileName(*m_CaptureSettingsDlg.m_pCurrentOptions);
            state.nFilesWritten = 0;
            // Posts the old count and clears it in one step: after 3 failures the message carries
            // 3 and the next capture counts from 0.
            PostMessage(WM_SAVING_DONE, std::exchange(state.nUnwritten, 0));
            running = WaitForSavingStart();
            break;
        default: // told to quit
            StopMovieRecording(state);
            // Unlike at a stop, single-frame captures do not call NextFileName here. nUnwritten is
            // left alone, because the message after the loop still reports it.
            if (state.nFilesWritten && m_CaptureSettingsDlg.m_nSaveType != CAPTURE_SINGLE_FRAME)
                NextFileName(*m_CaptureSettingsDlg.m_pCurrentOptions);
            running = false;
            break;
        }
        Sleep(1);
    }
    // Runs after a quit in mid-capture, where the recording was just stopped, and after a quit
    // between captures, so StopMovieRecording has to accept having nothing to stop. In the second
    // case the posted count is 0.
    StopMovieRecording(state);
    PostMessage(WM_SAVING_DONE, state.nUnwritten);
}

// Each record stays at the front of the queue while it is written without the lock, so others can
// append meanwhile and a size read under the lock still includes it. The raw pointer is valid only
// as long as nobody else removes the front.
void CMainFrame::WriteQueuedRecords(CSaveThreadState& state) {
    if (m_SavingGate)
        m_SavingGate();
    const CaptureModeOptions& options = *m_CaptureSettingsDlg.m_pCurrentOptions;
    for (;;) {
        CCaptureFrame* record = nullptr;
        {
            CCaptureLock lock(m_mtxCapture.get());
            if (m_CaptureQueue.empty())
                break;
            record = m_CaptureQueue.front().get();
        }
        WriteRecord(state, *record, options);
        size_t remaining = 0;
        {
            CCaptureLock lock(m_mtxCapture.get());
            m_CaptureQueue.pop_front();
            remaining = m_CaptureQueue.size();
        }
        // Posted, not sent, so writing does not wait for the window. The last record of a pass
        // reports 0.
        PostMessage(WM_SAVING_PROGRESS, remaining);
    }
}

void CMainFrame::WriteRecord(CSaveThreadState& state, const CCaptureFrame& record,
                             const CaptureModeOptions& options) {
    const DWORD mode = m_CaptureSettingsDlg.m_nSaveType;
    // Audio goes only into a movie that wants it. Elsewhere it is dropped without touching either
    // count, which are about video.
    if (record.m_nKind == CAPTURE_KIND_AUDIO) {
        if (mode == CAPTURE_AVI && options.SaveAudio)
            WriteMovieAudio(state, record, options);
        return;
    }
    if (mode == CAPTURE_AVI) {
        WriteMovieFrame(state, record, options);
        return;
    }
    const DWORD imageType = m_CaptureSettingsDlg.m_nImageType;
    // The number comes from the files written so far, so a failure does not advance it: after 4
    // files, a failed fifth record leaves the next one with 4 again.
    const std::u16string name = CaptureFileName(options, mode, imageType, state.nFilesWritten,
                                                record.m_CaptureTime, state.dateRepeats);
    // Has to come first, since creating a file does not create missing folders.
    CreateFileFolder(name);
    // Raw files get the frame's bytes as they were captured, without decoding or overlays.
    const bool written = imageType == IMAGE_TYPE_RAW
                             ? WriteRawFile(name, record.m_FrameInfo)
                             : WriteImageFile(state, name, record, options, imageType);
    if (written)
        ++state.nFilesWritten;
    else
        ++state.nUnwritten;
}

bool CMainFrame::WriteImageFile(CSaveThreadState& state, const std::u16string& name,
                                const CCaptureFrame& record, const CaptureModeOptions& options,
                                DWORD imageType) {
    int stride = 0;
    BYTE* picture = state.buffer.Decode(record, PIXEL_FORMAT_RGB_24BIT, &stride);
    if (!picture)
        return false;
    // Drawn into the decoded pixels before saving, so the overlays become part of the image file.
    m_OverlayManager.Draw(picture, stride, record, options, 3);
    // The buffer holds progressive frames of 24-bit pixels.
    ORVSDI_CameraData camera = record.m_CameraData;
    // The save calls take the layout from this structure. The record's own data describes the raw
    // input, so a copy is adjusted to the decoded picture and the record stays as it is.
    camera.PixelFormat = PIXEL_FORMAT_RGB_24BIT;
    camera.TransferMode = TRANSFER_FRAMES;
    camera.CameraStatus.Mode = CAMERA_MODE_PROGRESSIVE;
    BYTE status = ORVSDI_STATUS_FAILED;
    switch (imageType) {
    case IMAGE_TYPE_JPEG:
        // The scale is turned round: setting 0 passes 100, 3 passes 70 and 9 passes 10. The cast
        // keeps the subtraction signed.
        status = ORVSDI_SaveRawToJPGFileW(&camera, picture, name.c_str(),
                                          (10 - int(m_CaptureSettingsDlg.m_nJpgQuality)) * 10,
                                          nullptr, nullptr);
        break;
    case IMAGE_TYPE_TIFF:
        status = ORVSDI_SaveRawToTIFFFileW(&camera, picture, name.c_str(), 0, nullptr, nullptr);
        break;
    // Every other type becomes a bitmap. Raw does not get here, as WriteRecord handles it itself.
    default:
        status = ORVSDI_SaveRawToBMPFileW(&camera, picture, name.c_str(), nullptr, nullptr);
        break;
    }
    return status == ORVSDI_STATUS_OK;
}

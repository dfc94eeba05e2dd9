/*
 * Makes and closes the kernel objects shared by the grabs, the host's calls and the writer, and
 * hands the preview between threads by value. The constructor does not report a failed handle, so
 * Created must be asked before the state is used.
 */
#include "recorder.h"

// The mutex starts unowned. The events reset themselves, so each signal releases a single wait.
RecorderState::RecorderState()
    : m_hQueueLock(CreateMutexW(nullptr, FALSE, nullptr)),
      m_hFrameEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hQueuedEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hStopEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hWriterDoneEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

// The grabs and the writer have stopped by now (RecorderShutdown).
RecorderState::~RecorderState() {
    // The pool is a member and outlives this body; its destructor then frees the regions.
    for (RecorderBuffer* buffer : m_Queue)
        RecorderBufferFree(m_BufferPool, buffer);
    for (HANDLE handle :
         {m_hQueueLock, m_hFrameEvent, m_hQueuedEvent, m_hStopEvent, m_hWriterDoneEvent})
        if (handle)
            CloseHandle(handle);
}

bool RecorderState::Created() const {
    return m_hQueueLock && m_hFrameEvent && m_hQueuedEvent && m_hStopEvent && m_hWriterDoneEvent;
}

RecorderPreview RecorderState::Preview() const {
    std::lock_guard guard(m_PreviewLock);
    return m_Preview;
}

void RecorderState::SetPreview(const RecorderPreview& preview) {
    std::lock_guard guard(m_PreviewLock);
    m_Preview = preview;
}

DWORD RecorderFps(const ORVSDI_CameraData& data) {
    const DWORD rate = data.CameraStatus.Rate;
    // Interlaced 60 gives 30; the division drops any remainder.
    return data.CameraStatus.Mode != CAMERA_MODE_PROGRESSIVE ? rate / 2 : rate;
}

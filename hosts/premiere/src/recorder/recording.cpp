// A recording: started by the host, stepped once per frame of the leading stream, stopped once
// the writer thread has written everything queued.
#include "queue_lock.h"

#include "TalMovieMaker.h"

#include <cstring>

namespace {

// How long a capture step waits for a frame: a lost signal or a grab that ended sends none.
constexpr DWORD kFrameWaitMs = 2000;

void FreeQueued(RecorderState& state) {
    RecorderQueueLock lock(state);
    for (RecorderBuffer* buffer : state.m_Queue)
        RecorderBufferFree(state.m_BufferPool, buffer);
    state.m_Queue.clear();
}

void FillStart(const RecorderState& state, const RecInstance& instance, RecStartInfo& start) {
    start.started = 1;
    start.one4 = 1;
    start.one47 = 1;
    start.fps = int32_t(RecorderFps(state.m_CameraData));
    if (instance.interface_version == 4) {
        static constexpr char kTimecode[] = "00;00;00;00";
        std::memcpy(start.timecode, kTimecode, sizeof kTimecode);
    }
}

} // namespace

// The host's objection (14) is reported; the recording starts all the same.
int RecorderStartRecording(RecInstance* instance, RecStartInfo* start) {
    RecorderState* state = GetRecorderState();
    if (!state || !instance || !start || state->m_hWriterThread)
        return 1;
    int result = 0;
    if (RecStartFn startFn = instance->start;
        startFn && startFn(instance->context, start, instance, start) != 0)
        result = 14;

    FreeQueued(*state); // what a previous recording left
    ResetEvent(state->m_hFrameEvent);
    ResetEvent(state->m_hQueuedEvent);
    ResetEvent(state->m_hStopEvent);
    state->m_VideoIndex = 0;
    state->m_AudioIndex = 0;
    if (FAILED(TalMovieMakerStartMovieRecord(state->m_uMovieId, state->m_szFileName)))
        return 1;
    state->m_hWriterThread = CreateThread(nullptr, 0, RecorderWriterThread, state, 0, nullptr);
    if (!state->m_hWriterThread) {
        TalMovieMakerStopMovieRecord(state->m_uMovieId);
        return 1;
    }
    {
        RecorderQueueLock lock(*state);
        state->m_bRecording = true;
    }
    FillStart(*state, *instance, *start);
    return result;
}

// Answers 1 when no frame came within the bound; the host is then not asked.
int RecorderCaptureStep(RecInstance* instance) {
    RecorderState* state = GetRecorderState();
    if (!state || !instance)
        return 1;
    if (WaitForSingleObject(state->m_hFrameEvent, kFrameWaitMs) != WAIT_OBJECT_0)
        return 1;
    const int32_t counter = instance->counter;
    instance->counter = counter + 1;
    RecStatusFn status = instance->status;
    return status ? status(instance->context, "Pretending to capture", counter) : 0;
}

bool RecorderEndRecording(RecorderState& state) {
    {
        RecorderQueueLock lock(state);
        state.m_bRecording = false;
    }
    if (!state.m_hWriterThread)
        return false;
    SetEvent(state.m_hStopEvent);
    WaitForSingleObject(state.m_hWriterThread, INFINITE);
    CloseHandle(state.m_hWriterThread);
    state.m_hWriterThread = nullptr;
    TalMovieMakerStopMovieRecord(state.m_uMovieId);
    return true;
}

int RecorderStopRecording(RecInstance* instance) {
    if (RecorderState* state = GetRecorderState())
        RecorderEndRecording(*state);
    RecStatusFn status = instance ? instance->status : nullptr;
    return status ? status(instance->context, nullptr, 0) : 0;
}

// A recording still running ends first: its writer uses the movie.
int RecorderReleaseMovie() {
    RecorderState* state = GetRecorderState();
    if (!state)
        return 1;
    RecorderEndRecording(*state);
    if (state->m_uMovieId) {
        TalMovieMakerRelease(state->m_uMovieId);
        state->m_uMovieId = 0;
    }
    return 0;
}

// The recording exports: audio stream, start, the frame and audio hand-offs, break and stop.
#include "exports.h"

#include "audio_source/audio_source.h"
#include "movie_log.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<DWORD> g_waitLimit{10000};

bool HasHandOffObjects(const CAviWriter& w) {
    return w.m_hMainMutex && w.m_hEventFrameReady && w.m_hEventBufferReady &&
           w.m_hEventBufferDone && w.m_hEventSampleReady && w.m_hEventAudioBufferReady &&
           w.m_hEventAudioBufferDone;
}

// The writer serves one recording at a time: the one whose start armed it, until its stop.
bool StartedForAnother(const CAviWriter& w, UINT id) {
    return w.m_bStarted && w.m_uRecordingID != id;
}

HRESULT Rebuild(CAviWriter& writer, UINT id) {
    ComPtr<IMediaControl> control;
    if (!writer.m_pGraph || FAILED(writer.m_pGraph.query(IID_IMediaControl, &control)))
        return S_OK;
    // Emptied first, so that a build that failed halfway can be tried again.
    writer.EmptyGraph();
    writer.InitParam2(int(writer.m_nWidth), writer.m_nHeight, writer.m_dFps,
                      writer.m_bCompressVideo, id);
    HRESULT hr = writer.MakeCaptureGraph();
    if (FAILED(hr))
        return hr;
    writer.m_bRunning = true; // from here on a stop wakes the pins first
    hr = control->Run();
    if (FAILED(hr))
        return hr;
    writer.m_bRebuildGraph = 0;
    return S_OK;
}

struct HandOff {
    HANDLE CAviWriter::*ready;
    HANDLE CAviWriter::*stored;
    HANDLE CAviWriter::*done;
    ComPtr<IBaseFilter> CAviWriter::*source;
    const char16_t* readyTimeout;
    const char16_t* doneTimeout;
};

const HandOff kVideo{&CAviWriter::m_hEventBufferReady,
                     &CAviWriter::m_hEventFrameReady,
                     &CAviWriter::m_hEventBufferDone,
                     &CAviWriter::m_pVideoSource,
                     u"WaitForSingleObject, m_hEventBufferReady WAIT_TIMEOUT ",
                     u"WaitForSingleObject, m_hEventBufferDone WAIT_TIMEOUT "};
const HandOff kAudio{&CAviWriter::m_hEventAudioBufferReady,
                     &CAviWriter::m_hEventSampleReady,
                     &CAviWriter::m_hEventAudioBufferDone,
                     &CAviWriter::m_pAudioSource,
                     u"WaitForSingleObject, m_hEventAudioBufferReady WAIT_TIMEOUT ",
                     u"WaitForSingleObject, m_hEventAudioBufferDone WAIT_TIMEOUT "};

// The hand-off itself, under the main mutex: the caller's buffer is stored in the source, and
// the call succeeds only when the pin copied it.
HRESULT HandOver(CAviWriter& w, const HandOff& h, const void* data, UINT size, ULONGLONG time,
                 ULONGLONG frameNumber) {
    auto failed = [&w](HRESULT otherwise) {
        HRESULT failure = w.RecordingFailure();
        return FAILED(failure) ? failure : otherwise;
    };
    DWORD wait = WaitForSingleObject(w.*h.ready, moviemaker::WaitLimit());
    if (wait == WAIT_TIMEOUT) {
        MOVIE_ERROR(h.readyTimeout);
        return failed(MOVIE_E_TIMEOUT);
    }
    if (wait == WAIT_FAILED)
        return E_FAIL;
    bool video = &h == &kVideo;
    bool numbered = frameNumber != ~0ull;
    HRESULT hr =
        video ? (numbered ? w.AddMovieFrame2(data, size, LONGLONG(time), LONGLONG(frameNumber))
                          : w.AddMovieFrame(data, size, LONGLONG(time)))
              : (numbered ? w.AddAudioSample2(data, size, LONGLONG(time), LONGLONG(frameNumber))
                          : w.AddAudioSample(data, size, LONGLONG(time)));
    if (FAILED(hr)) {
        SetEvent(w.*h.ready); // the pin still waits: the next call may hand over
        return hr;
    }
    SetEvent(w.*h.stored);
    wait = WaitForSingleObject(w.*h.done, moviemaker::WaitLimit());
    // A buffer the pin has not copied is taken back, whatever woke the call: no pin reads it
    // after the call returned, and the frame is not reported recorded.
    if (w.WithdrawBuffer((w.*h.source).get()) == S_OK) {
        if (wait == WAIT_TIMEOUT) {
            MOVIE_ERROR(h.doneTimeout);
            return failed(MOVIE_E_TIMEOUT);
        }
        return failed(E_FAIL); // the pin ended its stream without the frame
    }
    if (wait != WAIT_OBJECT_0)
        WaitForSingleObject(w.*h.done, 0); // copied after the wait gave up: take its signal
    return failed(S_OK);
}

// What a frame or audio call does under the main mutex. A stop that told the pins to end has
// taken the mutex before: nothing would take the frame.
HRESULT ServeLocked(CAviWriter& w, const HandOff& h, UINT id, const void* data, UINT size,
                    ULONGLONG time, ULONGLONG frameNumber) {
    if (w.m_bStreamsEnded)
        return E_FAIL;
    if (w.m_bRebuildGraph)
        if (HRESULT hr = Rebuild(w, id); FAILED(hr))
            return hr;
    return HandOver(w, h, data, size, time, frameNumber);
}

// The common start of the frame, audio and break calls: the recording's failure first, then
// the identifier; S_OK with the record loaded.
HRESULT LoadForCall(UINT id, CAviWriter** writer) {
    if (!g_pAviWriter)
        return E_FAIL;
    CAviWriter& w = *g_pAviWriter;
    if (!w.m_pVideoSource)
        return E_POINTER;
    if (id == w.m_uRecordingID)
        if (HRESULT failure = w.RecordingFailure(); FAILED(failure))
            return failure;
    if (id == 0) {
        MOVIE_ERROR(u"AddMovieFrame() bad ID");
        return E_FAIL;
    }
    if (StartedForAnother(w, id)) {
        MOVIE_ERROR(u"AddMovieFrame() another recording is started");
        return E_FAIL;
    }
    w.LoadParam(id);
    *writer = &w;
    return S_OK;
}

HRESULT AddToSource(const HandOff& h, UINT id, const void* data, UINT size, ULONGLONG time,
                    ULONGLONG frameNumber) {
    CAviWriter* writer = nullptr;
    if (HRESULT hr = LoadForCall(id, &writer); hr != S_OK)
        return hr;
    CAviWriter& w = *writer;
    if (!data) {
        MOVIE_ERROR(u"AddMovieFrame() bad pData");
        return E_FAIL;
    }
    if (size == 0) {
        MOVIE_ERROR(u"AddMovieFrame() bad size");
        return E_FAIL;
    }
    // Another recording's release closed the hand-off objects.
    if (!HasHandOffObjects(w))
        return E_FAIL;
    if (WaitForSingleObject(w.m_hMainMutex, INFINITE) == WAIT_FAILED)
        return E_FAIL;
    HRESULT hr = ServeLocked(w, h, id, data, size, time, frameNumber);
    ReleaseMutex(w.m_hMainMutex);
    return hr;
}

} // namespace

DWORD moviemaker::WaitLimit() {
    return g_waitLimit;
}

void moviemaker::StopAndEmpty(CAviWriter& writer) {
    writer.StopGraph();
    writer.EmptyGraph();
}

// Test hook, not in the public header: shortens the two hand-off waits.
extern "C" TALMOVIEMAKER_API void VelmMovieMakerSetWaitLimit(DWORD milliseconds) {
    g_waitLimit = milliseconds;
}

extern "C" HRESULT TalMovieMakerSetAudioStream(UINT id, UINT bitsPerSample) {
    if (!g_pAviWriter)
        return E_FAIL;
    CAviWriter& w = *g_pAviWriter;
    if (w.m_pAudioSource) {
        MOVIE_TRACE(u"SetAudioStream() AudioSource already exists");
        return S_OK;
    }
    if (id == 0) {
        MOVIE_ERROR(u"SetAudioStream() bad ID");
        return E_FAIL;
    }
    if (bitsPerSample == 0)
        return S_OK; // the caller wants no audio stream
    w.LoadParam(id);
    HRESULT hr = S_OK;
    auto* source = new (std::nothrow) CAudioSource(nullptr, &hr);
    if (!source || !source->Pin()) {
        delete source;
        return E_OUTOFMEMORY;
    }
    ComPtr<IBaseFilter> filter;
    HRESULT query = source->NonDelegatingQueryInterface(IID_IBaseFilter, filter.put_void());
    if (FAILED(query)) {
        MOVIE_ERROR(u"SetAudioStream() -> pSrc->NonDelegatingQueryInterface 0x%8X", query);
        delete source;
        return hr;
    }
    w.m_pAudioSource = filter;
    w.InitAudio(bitsPerSample, id, int(w.m_dFps));
    UINT count = 0, maxLen = 0;
    return TalMovieMakerGetAudioCompressors(id, nullptr, &count, &maxLen);
}

extern "C" HRESULT TalMovieMakerStartMovieRecord(UINT id, const WCHAR* fileName) {
    MOVIE_TRACE(u"TalMovieMakerStartMovieRecord -> Enter");
    if (!g_pAviWriter)
        return E_FAIL;
    CAviWriter& w = *g_pAviWriter;
    if (!w.m_pVideoSource)
        return E_POINTER;
    if (!fileName)
        return E_POINTER;
    size_t length = 0;
    while (length < 260 && fileName[length])
        ++length;
    if (length >= 260)
        return E_FAIL; // the record holds 259 characters and the terminator
    if (AviIdRecord* record = moviemaker::FindRecord(id)) {
        memset(record->szFileName, 0, sizeof(record->szFileName));
        memcpy(record->szFileName, fileName, length * sizeof(WCHAR));
    }
    if (id == 0) {
        MOVIE_ERROR(u"StartMovieRecord() bad ID");
        return E_FAIL;
    }
    if (StartedForAnother(w, id)) {
        MOVIE_ERROR(u"StartMovieRecord() another recording is started");
        return E_FAIL;
    }
    w.LoadParam(id);
    // A second start ends the recording in hand and records into the new file.
    if (w.m_bRunning)
        moviemaker::StopAndEmpty(w);
    w.ClearFailure();
    for (HANDLE event :
         {w.m_hEventFrameReady, w.m_hEventBufferReady, w.m_hEventBufferDone, w.m_hEventSampleReady,
          w.m_hEventAudioBufferReady, w.m_hEventAudioBufferDone})
        if (event)
            ResetEvent(event);
    w.m_bRebuildGraph = 1;
    w.InitParam2(int(w.m_nWidth), w.m_nHeight, w.m_dFps, w.m_bCompressVideo, id);
    w.m_uRecordingID = id;
    w.m_bStarted = 1;
    MOVIE_TRACE(u"TalMovieMakerStartMovieRecord -> Leave");
    return S_OK;
}

extern "C" HRESULT TalMovieMakerAddMovieFrame2(UINT id, const void* data, UINT size, ULONGLONG time,
                                               ULONGLONG frameNumber) {
    return AddToSource(kVideo, id, data, size, time, frameNumber);
}

extern "C" HRESULT TalMovieMakerAddMovieFrame(UINT id, const void* data, UINT size,
                                              ULONGLONG time) {
    return TalMovieMakerAddMovieFrame2(id, data, size, time, ~0ull);
}

extern "C" HRESULT TalMovieMakerAddAudioSample2(UINT id, const void* data, UINT size,
                                                ULONGLONG time, ULONGLONG frameNumber) {
    if (g_pAviWriter && g_pAviWriter->m_pVideoSource && id != 0 && data && size &&
        !g_pAviWriter->m_pAudioSource)
        return E_FAIL; // no audio source: no pin will ever take the block
    return AddToSource(kAudio, id, data, size, time, frameNumber);
}

extern "C" HRESULT TalMovieMakerAddAudioSample(UINT id, const void* data, UINT size,
                                               ULONGLONG time) {
    return TalMovieMakerAddAudioSample2(id, data, size, time, ~0ull);
}

extern "C" HRESULT TalMovieMakerAddBreakFrame(UINT id) {
    CAviWriter* w = nullptr;
    if (HRESULT hr = LoadForCall(id, &w); hr != S_OK)
        return hr;
    HRESULT hr = w->AddMovieFrame2(nullptr, 0, 0, 0);
    if (w->m_pAudioSource)
        hr = w->AddAudioSample2(nullptr, 0, 0, 0);
    return hr;
}

extern "C" HRESULT TalMovieMakerStopMovieRecord(UINT id) {
    MOVIE_TRACE(u"TalMovieMakerStopMovieRecord -> Enter");
    if (id == 0) {
        MOVIE_ERROR(u"StopMovieRecord() bad ID");
        return E_FAIL;
    }
    if (!g_pAviWriter)
        return E_FAIL;
    CAviWriter& w = *g_pAviWriter;
    if (StartedForAnother(w, id)) {
        MOVIE_ERROR(u"StopMovieRecord() another recording is started");
        return E_FAIL;
    }
    w.LoadParam(id);
    if (!w.m_pVideoSource)
        return E_POINTER;
    w.m_bRunning = true; // wake the pins whatever state the graph is in
    HRESULT hr = w.StopGraph();
    w.m_bStarted = 0;
    w.m_bRebuildGraph = 0;
    w.EmptyGraph();
    // The recording's failure (a refused delivery, a trailer that could not be written) stays
    // for the calls that follow, until the next start.
    if (id == w.m_uRecordingID) {
        w.KeepFailure(hr);
        hr = w.RecordingFailure();
    }
    MOVIE_TRACE(u"TalMovieMakerStopMovieRecord -> Leave");
    return hr;
}

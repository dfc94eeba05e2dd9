// The writer's graph: emptying, building, stopping, and the sources' parameters.
#include "avi_writer.h"

#include "audio_source/audio_source.h"
#include "movie_log.h"
#include "video_source/video_source.h"

#include <errors.h>

// Builds, feeds and stops the DirectShow graph that writes the caller's video and optional audio
// to an AVI file. EmptyGraph creates the graph or strips an old one, MakeCaptureGraph adds and
// connects the filters, and InitParam2 prepares the sources, to which frames and samples are then
// passed on. StopGraph wakes the waiting pins, lets the last samples through and stops. Failures
// from deliveries and graph events meet in m_hrFailure, where the first one stays until
// ClearFailure.
std::unique_ptr<WAVEFORMATEX> g_pAudioCompressFormat;

CAviWriter::~CAviWriter() {
    // Has to come first: the streaming threads must be finished before the sources and other
    // filters are released.
    StopGraph();
    m_pVideoCompressors.reset();
    m_pAudioCompressors.reset();
    m_pAudioCompressor.reset();
    m_pAudioSource.reset();
    m_pVideoCompressor.reset();
    m_pFileWriter.reset();
    m_pAviMux.reset();
    m_pVideoSource.reset();
    m_pGraph.reset();
    m_pCapture.reset();
}

HRESULT CAviWriter::EmptyGraph() {
    MOVIE_TRACE(u"CAviWriter::EmptyGraph -> Enter");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Whatever went wrong, the caller sees only -1; the error text goes to the log.
    auto fail = [](HRESULT hr) {
        WCHAR text[256] = {};
        AMGetErrorTextW(hr, text, 256);
        MOVIE_ERROR(u"EmptyGraph() error: %s", text);
        return HRESULT(-1);
    };
    // The builder and the graph are created once and kept, so a later call only stops and empties
    // them.
    if (!m_pCapture)
        CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                         IID_ICaptureGraphBuilder2, m_pCapture.put_void());
    if (!m_pGraph) {
        if (!m_pCapture)
            return fail(E_POINTER);
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         m_pGraph.put_void());
        if (m_pGraph)
            m_pCapture->SetFiltergraph(m_pGraph.get());
    }
    if (!m_pGraph)
        return fail(E_POINTER);
    HRESULT hr = StopGraph();
    // E_NOINTERFACE means that the graph offers no media control, so there is nothing to stop and
    // emptying can go on.
    if (FAILED(hr) && hr != E_NOINTERFACE)
        return fail(hr);
    for (;;) {
        // Removing a filter makes an existing enumerator stale. A fresh one is taken on each pass
        // and its first filter removed, until none is left.
        ComPtr<IEnumFilters> filters;
        hr = m_pGraph->EnumFilters(filters.put());
        if (FAILED(hr) || !filters)
            return fail(FAILED(hr) ? hr : E_POINTER);
        ComPtr<IBaseFilter> filter;
        if (filters->Next(1, filter.put(), nullptr) != S_OK)
            break;
        m_pGraph->RemoveFilter(filter.get());
    }
    MOVIE_TRACE(u"CAviWriter::EmptyGraph -> Leave");
    return S_OK;
}

HRESULT CAviWriter::StopGraph() {
    if (!m_pGraph)
        return S_OK;
    ComPtr<IMediaControl> control;
    HRESULT hr = m_pGraph.query(IID_IMediaControl, &control);
    if (FAILED(hr))
        return hr;
    // Pins that wait for a frame would hold the stop forever: wake them first.
    if (m_bRunning) {
        ReleaseFilterData();
        // The streams end at the pins; the last samples reach the file before the graph stops.
        ComPtr<IMediaEvent> events;
        long code = 0;
        OAFilterState state = State_Stopped;
        // The state is asked for without waiting, and only a running graph is waited on, since one
        // that is not running would never report completion. The result of the wait is ignored:
        // the stop follows even when the limit runs out.
        if (SUCCEEDED(control->GetState(0, &state)) && state == State_Running &&
            SUCCEEDED(m_pGraph.query(IID_IMediaEvent, &events)))
            events->WaitForCompletion(long(moviemaker::WaitLimit()), &code);
    }
    hr = StopRecord();
    RecordingFailure(); // a refused delivery came first
    // KeepFailure holds on to the first failure it gets, so a refused delivery recorded above is
    // not replaced by the abort it may have caused.
    KeepFailure(TakeGraphAbort());
    m_bRunning = false;
    // A signal left over from this recording would wake a pin or the caller too early in the next
    // one.
    for (HANDLE event : {m_hEventFrameReady, m_hEventBufferReady, m_hEventBufferDone,
                         m_hEventSampleReady, m_hEventAudioBufferReady, m_hEventAudioBufferDone})
        if (event)
            ResetEvent(event);
    return hr;
}

HRESULT CAviWriter::TakeGraphAbort() {
    ComPtr<IMediaEvent> events;
    if (!m_pGraph || FAILED(m_pGraph.query(IID_IMediaEvent, &events)))
        return S_OK;
    HRESULT aborted = S_OK;
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // A zero timeout drains the queue without blocking; events other than an abort are discarded.
    while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        events->FreeEventParams(code, p1, p2);
        // For this event the first parameter is a plain HRESULT, so it is still usable after
        // FreeEventParams. Only the first abort is kept, and one carrying a success code becomes
        // E_FAIL so that it still counts as a failure.
        if (code == EC_ERRORABORT && aborted == S_OK)
            aborted = FAILED(HRESULT(p1)) ? HRESULT(p1) : E_FAIL;
    }
    return aborted;
}

// Returns null when no pin fits, which Connect turns into E_POINTER, so callers pass the result on
// unchecked.
ComPtr<IPin> CAviWriter::FindPin(IBaseFilter* filter, PIN_DIRECTION dir) {
    ComPtr<IPin> pin;
    // TRUE asks for unconnected pins only, and index 0 for the first of them. That is how a second
    // search on the multiplexer finds a fresh input after audio has taken one.
    if (m_pCapture && filter)
        m_pCapture->FindPin(filter, dir, nullptr, nullptr, TRUE, 0, pin.put());
    return pin;
}

HRESULT CAviWriter::Connect(IPin* out, IPin* in) {
    if (!out || !in)
        return E_POINTER;
    // A direct connection adds no filters. Only when it fails may the graph put converters in
    // between.
    if (SUCCEEDED(m_pGraph->ConnectDirect(out, in, nullptr)))
        return S_OK;
    return m_pGraph->Connect(out, in);
}

namespace {

// Looks at neither direction nor connection, so it suits only filters whose first pin is the
// output, as with the video source.
ComPtr<IPin> FirstPin(IBaseFilter* filter) {
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> pin;
    if (SUCCEEDED(filter->EnumPins(pins.put())) && pins)
        pins->Next(1, pin.put(), nullptr);
    return pin;
}

} // namespace

// Each filter is added before its pins are connected, because the graph connects only pins of
// filters it holds. On failure the filters added so far stay in the graph, for EmptyGraph to
// remove.
HRESULT CAviWriter::MakeCaptureGraph() {
    MOVIE_TRACE(u"CAviWriter::MakeCaptureGraph -> Enter");
    if (!m_pGraph || !m_pCapture || !m_pVideoSource || !m_pAviMux || !m_pFileWriter)
        return E_POINTER;
    HRESULT hr = m_pGraph->AddFilter(m_pVideoSource.get(), u"RAW Data Filter");
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> videoOut = FirstPin(m_pVideoSource.get());
    if (m_pVideoCompressor) {
        if (FAILED(hr = m_pGraph->AddFilter(m_pVideoCompressor.get(), u"Video Compressor")))
            return hr;
        if (FAILED(hr = Connect(videoOut.get(),
                                FindPin(m_pVideoCompressor.get(), PINDIR_INPUT).get())))
            return hr;
        // From here videoOut stands for the compressed stream, so the multiplexer is connected the
        // same way with or without a compressor.
        videoOut = FindPin(m_pVideoCompressor.get(), PINDIR_OUTPUT);
    }
    if (FAILED(hr = m_pGraph->AddFilter(m_pAviMux.get(), u"AVI Mux")))
        return hr;
    // Audio is connected before video, so it takes the multiplexer's first free input and video
    // the next; without audio, video gets the first.
    if (m_pAudioSource) {
        if (FAILED(hr = m_pGraph->AddFilter(m_pAudioSource.get(), u"Audio Source Filter")))
            return hr;
        ComPtr<IPin> audioOut = FirstPin(m_pAudioSource.get());
        if (m_pAudioCompressor) {
            if (FAILED(hr = m_pGraph->AddFilter(m_pAudioCompressor.get(), u"Audio Compressor")))
                return hr;
            hr = Connect(audioOut.get(), FindPin(m_pAudioCompressor.get(), PINDIR_INPUT).get());
            if (FAILED(hr))
                return hr;
            audioOut = FindPin(m_pAudioCompressor.get(), PINDIR_OUTPUT);
        }
        if (FAILED(hr = Connect(audioOut.get(), FindPin(m_pAviMux.get(), PINDIR_INPUT).get())))
            return hr;
        if (m_pAudioCompressor)
            AudioCompressorConfig(m_pAudioCompressor.get());
    }
    if (FAILED(hr = Connect(videoOut.get(), FindPin(m_pAviMux.get(), PINDIR_INPUT).get())))
        return hr;
    ComPtr<IPin> muxOut = FindPin(m_pAviMux.get(), PINDIR_OUTPUT);
    if (FAILED(hr = m_pGraph->AddFilter(m_pFileWriter.get(), u"File Writer")))
        return hr;
    // Without this connection nothing reaches the file: the build fails.
    if (FAILED(hr = Connect(muxOut.get(), FindPin(m_pFileWriter.get(), PINDIR_INPUT).get())))
        return hr;
    ComPtr<IFileSinkFilter2> sink2;
    if (SUCCEEDED(m_pFileWriter.query(IID_IFileSinkFilter2, &sink2)))
        sink2->SetMode(AM_FILE_OVERWRITE); // an older, longer file leaves no bytes behind
    ComPtr<IFileSinkFilter> sink;
    if (FAILED(hr = m_pFileWriter.query(IID_IFileSinkFilter, &sink)))
        return hr;
    if (FAILED(hr = sink->SetFileName(m_szFileName, nullptr)))
        return hr;
    MOVIE_TRACE(u"CAviWriter::MakeCaptureGraph -> Leave");
    return S_OK;
}

HRESULT CAviWriter::StopRecord() {
    MOVIE_TRACE(u"CAviWriter::StopRecord -> Enter");
    MOVIE_TRACE(u"WaitForSingleObject->Enter m_hMainMutex StopRecord()");
    // A mutex abandoned by its last owner is still acquired by the wait, so only WAIT_FAILED means
    // there is nothing to release.
    bool locked = m_hMainMutex && WaitForSingleObject(m_hMainMutex, INFINITE) != WAIT_FAILED;
    MOVIE_TRACE(u"WaitForSingleObject->Leave m_hMainMutex StopRecord()");
    HRESULT hr = S_OK;
    ComPtr<IMediaControl> control;
    if (m_pGraph && SUCCEEDED(m_pGraph.query(IID_IMediaControl, &control)))
        hr = control->Stop();
    if (locked)
        ReleaseMutex(m_hMainMutex);
    MOVIE_TRACE(u"CAviWriter::StopRecord -> Leave");
    return hr;
}

// Tells both sources to end, since the graph completes only when every stream has. The mutex is
// let go on return, before StopGraph begins its wait for completion.
void CAviWriter::ReleaseFilterData() {
    MOVIE_TRACE(u"CAviWriter::ReleaseFilterData -> Enter");
    MOVIE_TRACE(u"WaitForSingleObject->Enter m_hMainMutex ReleaseFilterData()");
    bool locked = m_hMainMutex && WaitForSingleObject(m_hMainMutex, INFINITE) != WAIT_FAILED;
    MOVIE_TRACE(u"WaitForSingleObject->Leave m_hMainMutex ReleaseFilterData()");
    m_bStreamsEnded = true;
    ComPtr<IMovie2> movie;
    if (m_pVideoSource && SUCCEEDED(m_pVideoSource.query(IID_IMovie2, &movie)))
        movie->ReleaseFilterData();
    ComPtr<IAudio> audio;
    if (m_pAudioSource && SUCCEEDED(m_pAudioSource.query(IID_IAudio, &audio)))
        audio->ReleaseFilterData();
    if (locked)
        ReleaseMutex(m_hMainMutex);
    MOVIE_TRACE(u"CAviWriter::ReleaseFilterData -> Leave");
}

bool CAviWriter::InitParam2(int width, int height, double fps, UINT compressed, UINT id) {
    MOVIE_TRACE(u"CAviWriter::InitParam2 -> Enter");
    m_bStreamsEnded = false;
    ComPtr<IMovie2> movie;
    if (!m_pVideoSource || FAILED(m_pVideoSource.query(IID_IMovie2, &movie)))
        return false;
    // The handles go in before the source's InitParam2, which opens a named event for each one
    // still missing.
    movie->SetEvents(m_hEventFrameReady, m_hEventBufferReady, m_hEventBufferDone);
    if (movie->InitParam2(UINT(width), height, fps, compressed, id) == S_FALSE)
        return false;
    if (m_pAudioSource && !InitAudio(m_nAudioBits, id, int(fps)))
        return false;
    MOVIE_TRACE(u"CAviWriter::InitParam2 -> Leave");
    return true;
}

bool CAviWriter::InitAudio(UINT bits, UINT id, int fps) {
    MOVIE_TRACE(u"CAviWriter::InitParam2 -> Enter");
    // Remembered even without an audio source; the writer's InitParam2 uses it to prepare the
    // audio again.
    m_nAudioBits = bits;
    if (!m_pAudioSource)
        return true;
    ComPtr<IAudio> audio;
    if (FAILED(m_pAudioSource.query(IID_IAudio, &audio)))
        return false;
    // Anything but S_OK counts as failure here, S_FALSE included.
    if (audio->SetEvents(m_hEventSampleReady, m_hEventAudioBufferReady, m_hEventAudioBufferDone))
        return false;
    if (audio->InitParam2(bits, id, fps) == S_FALSE)
        return false;
    MOVIE_TRACE(u"CAviWriter::InitParam2 -> Leave");
    return true;
}

bool CAviWriter::SetFrameData(const UINT* pixelFormat) {
    ComPtr<IMovie2> movie;
    if (!m_pVideoSource || FAILED(m_pVideoSource.query(IID_IMovie2, &movie)))
        return false;
    return movie->SetFrameData(pixelFormat) != S_FALSE;
}

HRESULT CAviWriter::AddMovieFrame(const void* data, UINT size, LONGLONG time) {
    ComPtr<IMovie> movie;
    if (!m_pVideoSource || FAILED(m_pVideoSource.query(IID_IMovie, &movie)))
        return E_FAIL;
    // The const is cast away to fit the interface; the video pin only reads the data. The source
    // keeps the pointer without copying, so the memory must outlive this call until buffer done is
    // signalled.
    return movie->AddFrame(static_cast<BYTE*>(const_cast<void*>(data)), size, time);
}

HRESULT CAviWriter::AddMovieFrame2(const void* data, UINT size, LONGLONG time, LONGLONG number) {
    ComPtr<IMovie2> movie;
    if (!m_pVideoSource || FAILED(m_pVideoSource.query(IID_IMovie2, &movie)))
        return E_FAIL;
    return movie->AddFrame2(static_cast<BYTE*>(const_cast<void*>(data)), size, time, number);
}

HRESULT CAviWriter::AddAudioSample(const void* data, UINT size, LONGLONG time) {
    ComPtr<IAudio> audio;
    if (!m_pAudioSource || FAILED(m_pAudioSource.query(IID_IAudio, &audio)))
        return E_FAIL;
    return audio->AddFrame(static_cast<BYTE*>(const_cast<void*>(data)), size, time);
}

HRESULT CAviWriter::AddAudioSample2(const void* data, UINT size, LONGLONG time, LONGLONG number) {
    ComPtr<IAudio> audio;
    if (!m_pAudioSource || FAILED(m_pAudioSource.query(IID_IAudio, &audio)))
        return E_FAIL;
    return audio->AddFrame2(static_cast<BYTE*>(const_cast<void*>(data)), size, time, number);
}

// S_FALSE means that nothing was taken back: there is no source, it lacks the interface, or the
// video source had no frame pending.
HRESULT CAviWriter::WithdrawBuffer(IBaseFilter* source) {
    ComPtr<IPendingBuffer> pending;
    if (!source || FAILED(source->QueryInterface(IID_IPendingBuffer, pending.put_void())))
        return S_FALSE;
    return pending->WithdrawBuffer();
}

namespace {

// The writer made both sources itself: they are changed source filters.
CSource* AsSource(IBaseFilter* filter) {
    // COM has no query for a C++ class, so the cast goes down by way of CBaseFilter; a filter of
    // any other class would make it undefined behaviour.
    return static_cast<CSource*>(static_cast<CBaseFilter*>(filter));
}

} // namespace

HRESULT CAviWriter::TakeVideoDeliverResult() {
    return m_pVideoSource ? AsSource(m_pVideoSource.get())->TakeLastDeliverResult() : E_POINTER;
}

// Audio is optional, so its absence is no failure, whereas the video counterpart answers E_POINTER
// without a source.
HRESULT CAviWriter::TakeAudioDeliverResult() {
    return m_pAudioSource ? AsSource(m_pAudioSource.get())->TakeLastDeliverResult() : S_OK;
}

HRESULT CAviWriter::RecordingFailure() {
    // A refused delivery that is no failure (S_FALSE) counts as one: the sample never reached
    // the file.
    const HRESULT video = m_pVideoSource ? TakeVideoDeliverResult() : S_OK;
    // Video comes first in the list, so its failure is the one kept when both streams were
    // refused. A failure recorded earlier still wins over either.
    for (HRESULT hr : {video, TakeAudioDeliverResult()})
        if (hr != S_OK)
            KeepFailure(FAILED(hr) ? hr : E_FAIL);
    return m_hrFailure;
}

void CAviWriter::KeepFailure(HRESULT hr) {
    HRESULT none = S_OK;
    // The exchange succeeds only while the stored value is S_OK, so the first failure stays even
    // when several threads report at once. Success codes are ignored.
    if (FAILED(hr))
        m_hrFailure.compare_exchange_strong(none, hr);
}

// The sources' own results are reset too, otherwise the next RecordingFailure could bring the old
// failure back.
void CAviWriter::ClearFailure() {
    m_hrFailure = S_OK;
    if (m_pVideoSource)
        AsSource(m_pVideoSource.get())->SetLastDeliverResult(S_OK);
    if (m_pAudioSource)
        AsSource(m_pAudioSource.get())->SetLastDeliverResult(S_OK);
}

// The filter's side: parameters, events and the caller's blocks with drop counting.
#include "audio_source.h"

#include "movie_log.h"

CAudioSource::CAudioSource(LPUNKNOWN pUnk, HRESULT* phr)
    : CSource(u"Audio Capture", pUnk, CLSID_AudioSource, phr) {
    // A failed allocation leaves m_pPin null, which InitParam2 reports.
    m_pPin = new (std::nothrow) CPinAudioStream(phr, this);
}

CAudioSource::~CAudioSource() {
    delete m_pPin;
}

STDMETHODIMP CAudioSource::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IAudio)
        return GetInterface(static_cast<IAudio*>(this), ppv);
    if (riid == IID_IPendingBuffer)
        return GetInterface(static_cast<IPendingBuffer*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

// Prepares the pin for a recording: format, counters, then events. Failures return S_FALSE, which
// SUCCEEDED accepts, so callers must compare with S_OK.
STDMETHODIMP CAudioSource::InitParam2(UINT bitsPerSample, UINT id, int fps) {
    if (!m_pPin) {
        MOVIE_ERROR(u"m_pPin == NULL");
        return S_FALSE;
    }
    m_pPin->m_nFps = UINT(fps);
    AM_MEDIA_TYPE* mt = nullptr;
    AUDIO_STREAM_CONFIG_CAPS caps;
    // Capability 0 is for 16 bits and 1 for any other depth. GetStreamCaps allocates the media
    // type, so it is freed below.
    if (m_pPin->GetStreamCaps(bitsPerSample == 16 ? 0 : 1, &mt, reinterpret_cast<BYTE*>(&caps)) ==
        S_OK) {
        m_pPin->SetFormat(mt); // a later depth is refused: the first one stays
        DeleteMediaType(mt);
    }
    {
        // The lock Store and WithdrawBuffer take for the pending block. Zeroing m_cFramesTotal
        // also makes the next AddFrame2 a first frame, so the last frame number of an earlier
        // recording is not compared.
        CAutoLock lock(pStateLock());
        m_pPin->m_bStop = 0;
        m_pPin->m_iFrameNumber = 0;
        m_pPin->m_cFramesTotal = 0;
        m_pPin->m_cDrop = 0;
        m_pPin->m_pData = nullptr;
        m_pPin->m_cbData = 0;
        m_pPin->m_bWithdrawn = false;
    }
    struct Named {
        HANDLE* handle;
        const char* prefix;
        const char16_t* missing;
    } events[] = {
        {&m_pPin->m_hEventSampleReady, "Sample Ready", u"m_pPin->m_hEventSampleReady == NULL"},
        {&m_pPin->m_hEventAudioBufferReady, "Audio Buffer Ready",
         u"m_pPin->m_hEventAudioBufferReady == NULL"},
        {&m_pPin->m_hEventAudioBufferDone, "Audio Buffer Done",
         u"m_pPin->m_hEventAudioBufferDone == NULL"},
    };
    // The first event that cannot be opened ends the call; those opened before it stay with the
    // pin.
    for (auto& e : events)
        if (!OpenNamedEventIfMissing(e.handle, e.prefix, id)) {
            MOVIE_ERROR(e.missing);
            return S_FALSE;
        }
    return S_OK;
}

STDMETHODIMP CAudioSource::SetEvents(HANDLE sampleReady, HANDLE bufferReady, HANDLE bufferDone) {
    ReplaceEventHandle(&m_pPin->m_hEventSampleReady, sampleReady);
    ReplaceEventHandle(&m_pPin->m_hEventAudioBufferReady, bufferReady);
    ReplaceEventHandle(&m_pPin->m_hEventAudioBufferDone, bufferDone);
    return S_OK;
}

STDMETHODIMP CAudioSource::ReleaseFilterData() {
    // The flag is set before the event, so a thread woken by the event finds it set.
    m_pPin->m_bStop = 1;
    if (m_pPin->m_hEventSampleReady)
        SetEvent(m_pPin->m_hEventSampleReady);
    return S_OK;
}

HRESULT CAudioSource::CheckBlock(BYTE* buffer, UINT size) const {
    // A null buffer passes here and is left to Store, which answers S_FALSE. A block must hold
    // whole sample frames: with 4-byte frames, 4098 bytes leave 2 over and are refused.
    if (buffer && (size > m_pPin->BufferBytes() || size % m_pPin->FrameBytes() != 0))
        return E_INVALIDARG;
    return S_OK;
}

STDMETHODIMP CAudioSource::AddFrame(BYTE* buffer, UINT size, LONGLONG time) {
    // No buffer, size or time marks a break: it succeeds without touching the counters or the
    // pending block.
    if (!buffer && size == 0 && time == 0) {
        MOVIE_TRACE(u"CAudioSource::AddFrame, BreakFrame -> Leave");
        return S_OK;
    }
    if (HRESULT hr = CheckBlock(buffer, size); FAILED(hr))
        return hr;
    // AddFrame does not advance m_iFrameNumber itself; while that is 0, each block sets the start
    // time again.
    if (m_pPin->m_iFrameNumber == 0) {
        m_rtFirstFrame = time;
        MOVIE_TRACE(u"First frame");
    }
    return Store(buffer, size);
}

STDMETHODIMP CAudioSource::AddFrame2(BYTE* buffer, UINT size, LONGLONG time, LONGLONG frameNumber) {
    if (!buffer && size == 0 && time == 0) {
        MOVIE_TRACE(u"CAudioSource::AddFrame, BreakFrame -> Leave");
        return S_OK;
    }
    if (HRESULT hr = CheckBlock(buffer, size); FAILED(hr))
        return hr;
    CPinAudioStream& pin = *m_pPin;
    // The first block has no predecessor, so its number cannot reveal a gap.
    if (pin.m_cFramesTotal == 0) {
        m_rtFirstFrame = time;
        MOVIE_TRACE(u"First frame");
    } else if (frameNumber > m_llLastFrameNumber) {
        // A number not above the previous one is a restarted counter, not a gap.
        uint64_t step = uint64_t(frameNumber) - uint64_t(m_llLastFrameNumber);
        // After frame 10, frame 13 gives a step of 3: two drops, and the total grows by 2 here and
        // by 1 below. A caller without numbers passes all ones, which is -1 here and never above a
        // previous -1, so no drops are counted.
        if (step >= 2) {
            pin.m_cDrop += step - 1;
            pin.m_cFramesTotal += step - 1;
            MOVIE_TRACE(u"Frame dropped: m_pPin->m_cDrop=%i", int(step - 1));
        }
    }
    // Number and total advance before Store, so a block it refuses for a null buffer is counted
    // too.
    m_llLastFrameNumber = frameNumber;
    pin.m_cFramesTotal += 1;
    return Store(buffer, size);
}

// Keeps the pointer, not a copy: the caller's block must stay valid while it is pending. A block
// still pending is replaced, and no event is set here.
HRESULT CAudioSource::Store(BYTE* buffer, UINT size) {
    if (!buffer) {
        MOVIE_ERROR(u"pData == NULL");
        return S_FALSE;
    }
    CAutoLock lock(pStateLock());
    m_pPin->m_pData = buffer;
    m_pPin->m_cbData = size;
    return S_OK;
}

// Takes back the pending block; S_FALSE means there was none.
STDMETHODIMP CAudioSource::WithdrawBuffer() {
    CAutoLock lock(pStateLock());
    if (!m_pPin->m_pData)
        return S_FALSE;
    m_pPin->m_pData = nullptr;
    // A zero timeout tests the event without blocking while the lock is held. Still set, it means
    // the pin has not begun on this block.
    if (WaitForSingleObject(m_pPin->m_hEventSampleReady, 0) == WAIT_OBJECT_0)
        SetEvent(m_pPin->m_hEventAudioBufferReady); // the pin never woke for it and still waits
    else
        m_pPin->m_bWithdrawn = true; // the pin woke for it: it drops the frame
    return S_OK;
}

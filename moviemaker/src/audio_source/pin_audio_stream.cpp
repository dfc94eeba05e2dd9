// The pin's side: the two audio types, the stream configuration and the streaming thread's copy
// of each block.
#include "audio_source.h"

#include "movie_log.h"

#include <cstring>

namespace {

// Position 0: 16-bit PCM; position 1: 24-bit extensible; both 48 kHz stereo.
void BuildAudioType(int position, CMediaType* pmt, HRESULT* phr) {
    bool wide = position == 1;
    ULONG length = wide ? sizeof(WAVEFORMATEXTENSIBLE) : sizeof(WAVEFORMATEX);
    auto* wf = reinterpret_cast<WAVEFORMATEX*>(pmt->AllocFormatBuffer(length));
    if (!wf) {
        *phr = E_OUTOFMEMORY;
        return;
    }
    // AllocFormatBuffer does not clear the block; zeroing it also leaves cbSize at 0 for the
    // 16-bit type.
    memset(wf, 0, length);
    WORD bits = wide ? 24 : 16;
    wf->wFormatTag = wide ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    wf->nChannels = 2;
    wf->nSamplesPerSec = 48000;
    // Two channels: 16 bits give 4 bytes a frame and 192000 a second, 24 bits give 6 and 288000.
    wf->nBlockAlign = WORD(bits * 2 / 8);
    wf->nAvgBytesPerSec = wf->nBlockAlign * 48000;
    wf->wBitsPerSample = bits;
    if (wide) {
        auto* ext = reinterpret_cast<WAVEFORMATEXTENSIBLE*>(wf);
        // The extensible structure is 40 bytes, 22 more than the 18 of WAVEFORMATEX; readers use
        // cbSize to know the extension is there.
        wf->cbSize = 22;
        ext->Samples.wValidBitsPerSample = 24;
        ext->dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
        ext->SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    }
    pmt->SetType(&MEDIATYPE_Audio);
    pmt->SetSubtype(&MEDIASUBTYPE_PCM);
    pmt->SetFormatType(&FORMAT_WaveFormatEx);
    pmt->SetTemporalCompression(FALSE);
    pmt->SetSampleSize(bits / 8);
    *phr = S_OK;
}

} // namespace

CPinAudioStream::CPinAudioStream(HRESULT* phr, CAudioSource* pFilter)
    : CSourceStream(u"Capture", phr, pFilter, u"Capture"), m_pSourceFilter(pFilter) {}

CPinAudioStream::~CPinAudioStream() {
    CloseEventHandle(&m_hEventSampleReady);
    CloseEventHandle(&m_hEventAudioBufferReady);
    CloseEventHandle(&m_hEventAudioBufferDone);
}

STDMETHODIMP CPinAudioStream::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // The casts pick the right base subobject: with several interface bases, each one has its own
    // vtable pointer.
    if (riid == IID_IKsPropertySet)
        return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    if (riid == IID_IAMStreamConfig)
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CPinAudioStream::GetMediaType(int iPosition, CMediaType* pmt) {
    // With a type set, positions 0 and 1 both return it, so a connecting pin is not offered the
    // built-in types.
    if (m_bFormatSet) {
        if (iPosition >= 2)
            return VFW_S_NO_MORE_ITEMS;
        *pmt = m_mtSet;
        return S_OK;
    }
    if (iPosition >= 2)
        return VFW_S_NO_MORE_ITEMS;
    CAutoLock lock(m_pSourceFilter->pStateLock());
    if (!pmt)
        return E_POINTER;
    HRESULT hr = S_OK;
    BuildAudioType(iPosition == 1 ? 1 : 0, pmt, &hr);
    return hr;
}

HRESULT CPinAudioStream::CheckMediaType(const CMediaType* pmt) {
    CAutoLock lock(m_pSourceFilter->pStateLock());
    if (pmt && m_bFormatSet)
        return *pmt == m_mtSet ? S_OK : E_FAIL;
    return CheckOfferedType(*this, pmt);
}

// The set type wins over the connected one. The pointer is null while the chosen type has no
// format block, which is why both callers below fall back to 6 bytes per frame, the wider of the
// two built-in types.
const WAVEFORMATEX* CPinAudioStream::StoredFormat() const {
    return reinterpret_cast<const WAVEFORMATEX*>((m_bFormatSet ? m_mtSet : m_mt).Format());
}

UINT CPinAudioStream::BufferBytes() const {
    const WAVEFORMATEX* wf = StoredFormat();
    return wf ? wf->nAvgBytesPerSec : 48000 * 6;
}

UINT CPinAudioStream::FrameBytes() const {
    const WAVEFORMATEX* wf = StoredFormat();
    return wf && wf->nBlockAlign ? wf->nBlockAlign : 6;
}

HRESULT CPinAudioStream::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps) {
    if (!pAlloc || !pProps)
        return E_POINTER;
    CAutoLock lock(m_pSourceFilter->pStateLock());
    // One second: the card hands blocks larger than one frame period of audio.
    auto* wf = reinterpret_cast<const WAVEFORMATEX*>(m_mt.Format());
    // Asks for a single buffer. At 48 kHz stereo it is 192000 bytes for 16-bit and 288000 for
    // 24-bit.
    pProps->cBuffers = 1;
    pProps->cbBuffer = wf ? LONG(wf->nAvgBytesPerSec) : 0;
    ALLOCATOR_PROPERTIES actual{};
    return pAlloc->SetProperties(pProps, &actual);
}

HRESULT CPinAudioStream::Active() {
    {
        // Numbering restarts before the base class starts the streaming thread, so stamps count
        // from 0 again. The lock is dropped first because that thread's FillBuffer takes it too.
        CAutoLock lock(m_pSourceFilter->pStateLock());
        m_iFrameNumber = 0;
    }
    return CSourceStream::Active();
}

HRESULT CPinAudioStream::FillBuffer(IMediaSample* pSample) {
    // The processing loop calls with no sample after a refused delivery. Both events are set so
    // that a feeder waiting on either one wakes.
    if (!pSample) {
        SetEvent(m_hEventAudioBufferReady);
        SetEvent(m_hEventAudioBufferDone);
        MOVIE_LOG(TL_SEVERITY_WARNING, u"pSample==NULL");
        return S_OK;
    }
    for (;;) {
        SetEvent(m_hEventAudioBufferReady);
        WaitForSingleObject(m_hEventSampleReady, INFINITE);
        if (m_bStop) {
            SetEvent(m_hEventAudioBufferDone);
            return S_FALSE;
        }
        // The sample is the pin's own: its buffer is found before the lock, which a caller
        // giving up on its block takes.
        BYTE* dst = nullptr;
        const bool writable = SUCCEEDED(pSample->GetPointer(&dst));
        CAutoLock lock(m_pSourceFilter->pStateLock());
        if (m_bWithdrawn) {
            m_bWithdrawn = false;
            ++m_cDrop;
            continue;
        }
        UINT copied = 0;
        if (writable && m_pData) {
            // The copy is cut to the sample's capacity, and a missing block or buffer yields a
            // sample of length 0 instead of an error.
            copied = std::min<UINT>(m_cbData, UINT(pSample->GetSize()));
            memcpy(dst, m_pData, copied);
        }
        pSample->SetActualDataLength(LONG(copied));
        m_pData = nullptr;
        // Signalled after the copy and the clearing of m_pData, because a feeder woken by it may
        // reuse its memory.
        SetEvent(m_hEventAudioBufferDone);
        bool gap = m_cDrop != 0;
        // Dropped blocks keep their place in time: at 30 fps a sample lasts 333333 units of 100
        // ns, so if the next number is 5 and two blocks were dropped, this one becomes number 7,
        // runs from 2333331 to 2666664, and is marked as a discontinuity.
        m_iFrameNumber += int64_t(m_cDrop);
        m_cDrop = 0;
        pSample->SetDiscontinuity(gap);
        pSample->SetSyncPoint(!gap);
        REFERENCE_TIME length = m_nFps ? 10000000 / m_nFps : 10000000;
        REFERENCE_TIME start = m_iFrameNumber * length;
        REFERENCE_TIME stop = start + length;
        pSample->SetTime(&start, &stop);
        ++m_iFrameNumber;
        return S_OK;
    }
}

STDMETHODIMP CPinAudioStream::GetNumberOfCapabilities(int* piCount, int* piSize) {
    if (!piCount || !piSize)
        return E_POINTER;
    *piCount = 2;
    *piSize = sizeof(AUDIO_STREAM_CONFIG_CAPS);
    return S_OK;
}

STDMETHODIMP CPinAudioStream::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) {
    // The limit here, the 2 in GetMediaType and the count in GetNumberOfCapabilities mirror
    // BuildAudioType's two positions and have to change together.
    if (iIndex > 1)
        return S_FALSE;
    if (!ppmt || !pSCC)
        return E_POINTER;
    CMediaType mt;
    HRESULT hr = S_OK;
    BuildAudioType(iIndex, &mt, &hr);
    if (FAILED(hr))
        return hr;
    hr = NewMediaTypeCopy(mt, ppmt);
    if (FAILED(hr))
        return hr;
    auto* caps = reinterpret_cast<AUDIO_STREAM_CONFIG_CAPS*>(pSCC);
    memset(caps, 0, sizeof(*caps));
    caps->guid = FORMAT_WaveFormatEx;
    caps->MinimumChannels = 1;
    caps->MaximumChannels = 2;
    caps->ChannelsGranularity = 1;
    caps->MinimumBitsPerSample = 16;
    caps->MaximumBitsPerSample = 24;
    caps->BitsPerSampleGranularity = 8;
    caps->MinimumSampleFrequency = caps->MaximumSampleFrequency = 48000;
    return S_OK;
}

STDMETHODIMP CPinAudioStream::SetFormat(AM_MEDIA_TYPE* pmt) {
    // The callback stores the type before raising the flag; from then on GetMediaType,
    // CheckMediaType and StoredFormat go by it.
    return SetStreamFormat(*this, *m_pSourceFilter, pmt, [this](const CMediaType& mt) {
        m_mtSet = mt;
        m_bFormatSet = 1;
    });
}

STDMETHODIMP CPinAudioStream::GetFormat(AM_MEDIA_TYPE** ppmt) {
    return GetStreamFormat(*this, *m_pSourceFilter, ppmt);
}

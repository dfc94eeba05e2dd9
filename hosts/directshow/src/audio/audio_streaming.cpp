// The audio pins between pause and stop. One pin starts the process's audio grab on port 1 and
// is kept as its starter; every listed pin that streams receives each block, as one sample of
// the whole block stamped from the samples it delivered; any pin's Inactive stops the grab
// through the starter's grabber. Callbacks test the pin's streaming flag, never the filter lock.
#include "audio.h"
#include "audio_pins.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace velm_capture;

namespace {

constexpr WCHAR kPin[] = u"CVelmAudioStream";
constexpr WCHAR kCallback[] = u"SDIGrabAudioCallback";

// The running grab and the pin that started it (m_bactive is starter != nullptr).
struct AudioGrab {
    std::mutex lock;
    CVelmAudioStream* starter = nullptr;
    ORVSDI_HGRABBER grabber = nullptr;
};

AudioGrab& g_AudioGrab() {
    static AudioGrab grab;
    return grab;
}

} // namespace

bool velm_capture::AudioGrabRunning() {
    std::lock_guard lock(g_AudioGrab().lock);
    return g_AudioGrab().starter != nullptr;
}

void CVelmAudioStream::StaticAudioCallback(void*, const ORVSDI_FrameInfo* pFrameInfo) {
    AudioPins::ForEach(
        [pFrameInfo](CVelmAudioStream* pin) { pin->SDIGrabAudioCallback(pFrameInfo); });
}

// Under the grab's lock: DMA access, ring size and the grab on port 1.
HRESULT CVelmAudioStream::StartAudioGrab() {
    if (ORVSDI_GetDMAAccess(m_hGrabber, m_nPort) != ORVSDI_STATUS_OK) {
        Trace(kPin, u"Active", u"ORVSDI_GetDMAAccess");
        return E_UNEXPECTED;
    }
    ORVSDI_SetBufferCount(m_hGrabber, m_nPort, 10);
    m_CameraData = {};
    m_CameraData.AudioSampleFormat = m_iAudioFormat == 0 ? AUDIO_FORMAT_16BIT : AUDIO_FORMAT_24BIT;
    if (ORVSDI_StartGrab(m_hGrabber, m_nPort, 0, &m_CameraData, StaticAudioCallback, this) !=
        ORVSDI_STATUS_OK) {
        ORVSDI_ReleaseDMAAccess(m_hGrabber, m_nPort);
        Trace(kPin, u"Active", u"ORVSDI_StartGrab");
        return E_UNEXPECTED;
    }
    m_nFps = FpsOfCameraStatus(m_CameraData.CameraStatus);
    return S_OK;
}

HRESULT CVelmAudioStream::Active() {
    CAutoLock lock(m_pFilter->pStateLock());
    HRESULT hr = S_OK;
    if (!BeginActive(&hr))
        return hr;
    // Activated already (by the video pin, or before its own filter paused): no new reference.
    if (m_bStreaming)
        return S_OK;
    hr = CBaseOutputPin::Active();
    if (FAILED(hr)) {
        Trace(kPin, u"Active", u"FAILED(hr)");
        return hr;
    }
    m_nBlockAlign = reinterpret_cast<const WAVEFORMATEX*>(m_mt.Format())->nBlockAlign;
    m_nFrames = 0;
    m_nSamples = 0;
    {
        AudioGrab& grab = g_AudioGrab();
        std::lock_guard grab_lock(grab.lock);
        if (!grab.starter) {
            hr = StartAudioGrab();
            if (FAILED(hr)) {
                CBaseOutputPin::Inactive();
                return hr;
            }
            grab.starter = this;
            grab.grabber = m_hGrabber;
        } else {
            Trace(kPin, u"Active", u"m_bactive");
            ORVSDI_CameraStatus status{};
            ORVSDI_GetCameraStatus(m_hGrabber, m_nPort, &status);
            m_nFps = FpsOfCameraStatus(status);
        }
    }
    m_pFilter->AddRef();
    m_bStreaming = true;
    Trace(kPin, u"Active", u"S_OK");
    return S_OK;
}

HRESULT CVelmAudioStream::Inactive() {
    CAutoLock lock(m_pFilter->pStateLock());
    HRESULT hr = S_OK;
    if (!BeginInactive(&hr))
        return hr;
    const bool was_streaming = m_bStreaming.exchange(false);
    // Decommitting releases a callback waiting for the buffer.
    hr = CBaseOutputPin::Inactive();
    m_callbacks.WaitIdle();
    {
        AudioGrab& grab = g_AudioGrab();
        std::lock_guard grab_lock(grab.lock);
        if (grab.starter) {
            ORVSDI_StopGrab(grab.grabber, 1);
            ORVSDI_ReleaseDMAAccess(grab.grabber, 1);
            grab.starter = nullptr;
            grab.grabber = nullptr;
        }
    }
    DeliverEndOfStream();
    if (was_streaming)
        m_pFilter->Release();
    if (FAILED(hr)) {
        Trace(kPin, u"Inactive", u"FAILED(hr)");
        return hr;
    }
    Trace(kPin, u"Inactive", u"NOERROR");
    return NOERROR;
}

void CVelmAudioStream::SDIGrabAudioCallback(const ORVSDI_FrameInfo* pFrameInfo) {
    CallbackGate::Pass pass(m_callbacks);
    // The system's own texts name the video pin in the status traces.
    if (AcceptFrame(*pFrameInfo, kCallback, u"CVelmStream"))
        FillAndDeliver(*pFrameInfo);
}

void CVelmAudioStream::FillAndDeliver(const ORVSDI_FrameInfo& frame) {
    IMediaSample* sample = nullptr;
    if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0))) {
        Trace(kPin, kCallback, u"GetDeliveryBuffer");
        return;
    }
    BYTE* buffer = nullptr;
    if (FAILED(sample->GetPointer(&buffer)) || !buffer) {
        sample->Release();
        Trace(kPin, kCallback, u"GetPointer");
        return;
    }
    // The whole block, as far as the sample holds it, in whole sample frames.
    const long align = m_nBlockAlign;
    long length = frame.dwCount ? long(frame.dwCount) * align : long(frame.dwRawSize);
    length = std::min({length, sample->GetSize(), long(frame.dwRawSize)});
    length -= length % align;
    std::memcpy(buffer, frame.lpRawBuffer, size_t(length));
    sample->SetActualDataLength(length);
    const uint64_t samples = m_nSamples;
    const uint64_t count = uint64_t(length / align);
    REFERENCE_TIME start = REFERENCE_TIME(samples * 10000000 / 48000);
    REFERENCE_TIME stop = REFERENCE_TIME((samples + count) * 10000000 / 48000);
    if (!DeliverStamped(sample, start, stop, kCallback))
        return;
    m_nSamples = samples + count;
    ++m_nFrames;
}

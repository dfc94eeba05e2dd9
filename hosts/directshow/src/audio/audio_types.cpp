// The audio pin's two PCM types (16-bit WAVEFORMATEX, 24-bit WAVEFORMATEXTENSIBLE), the check
// and the stream configuration.
#include "audio.h"

#include <cstring>

using namespace velm_capture;

namespace {

constexpr WCHAR kPin[] = u"CVelmAudioStream";

} // namespace

HRESULT CVelmAudioStream::NativeMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition > 1)
        return VFW_S_NO_MORE_ITEMS;
    if (iPosition < 0)
        return E_INVALIDARG;
    CAutoLock lock(m_pFilter->pStateLock());
    if (!pmt)
        return E_POINTER;
    pmt->InitMediaType();
    const bool extensible = iPosition == 1;
    const ULONG size = extensible ? sizeof(WAVEFORMATEXTENSIBLE) : sizeof(WAVEFORMATEX);
    auto* wfx = reinterpret_cast<WAVEFORMATEXTENSIBLE*>(pmt->AllocFormatBuffer(size));
    if (!wfx)
        return E_OUTOFMEMORY;
    std::memset(wfx, 0, size);
    WAVEFORMATEX& f = wfx->Format;
    f.wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 48000;
    f.wBitsPerSample = extensible ? 24 : 16;
    f.nBlockAlign = WORD(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    if (extensible) {
        f.cbSize = 22;
        wfx->Samples.wValidBitsPerSample = 24;
        wfx->dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
        wfx->SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    }
    pmt->SetType(&MEDIATYPE_Audio);
    pmt->SetSubtype(&MEDIASUBTYPE_PCM);
    pmt->SetFormatType(&FORMAT_WaveFormatEx);
    pmt->SetTemporalCompression(FALSE);
    pmt->SetSampleSize(extensible ? 3 : 2);
    return S_OK;
}

HRESULT CVelmAudioStream::GetMediaType(int iPosition, CMediaType* pmt) {
    Trace(kPin, u"CheckMediaType", u"start");
    if (iPosition > 1) {
        Trace(kPin, u"CheckMediaType", u"VFW_S_NO_MORE_ITEMS");
        return VFW_S_NO_MORE_ITEMS;
    }
    if (iPosition < 0)
        return E_INVALIDARG;
    if (!pmt)
        return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    if (m_bFormatSet) {
        *pmt = m_mtSet;
        Trace(kPin, u"CheckMediaType", u"S_OK");
        return S_OK;
    }
    HRESULT hr = NativeMediaType(iPosition, pmt);
    Trace(kPin, u"CheckMediaType", hr == S_OK ? u"S_OK" : u"E_OUTOFMEMORY");
    return hr;
}

HRESULT CVelmAudioStream::CheckMediaType(const CMediaType* pmt) {
    Trace(kPin, u"CheckMediaType", u"start");
    if (!pmt)
        return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    ORVSDI_CameraStatus status{};
    if (ORVSDI_GetCameraStatus(m_hGrabber, m_nPort, &status) != ORVSDI_STATUS_OK) {
        Trace(kPin, u"CheckMediaType", u"VFW_E_NO_CAPTURE_HARDWARE");
        return VFW_E_NO_CAPTURE_HARDWARE;
    }
    auto matches = [pmt](const CMediaType& offered) {
        return offered.majortype == pmt->majortype &&
               (pmt->subtype == GUID_NULL || offered.subtype == pmt->subtype) &&
               offered.formattype == pmt->formattype &&
               reinterpret_cast<const WAVEFORMATEX*>(offered.pbFormat)->nSamplesPerSec ==
                   reinterpret_cast<const WAVEFORMATEX*>(pmt->pbFormat)->nSamplesPerSec;
    };
    bool accepted = false;
    if (FormatBlockComplete(*pmt) && pmt->formattype == FORMAT_WaveFormatEx) {
        if (m_bFormatSet) {
            accepted = matches(m_mtSet);
        } else {
            CMediaType offered;
            for (int i = 0; i < 2 && !accepted; ++i)
                accepted = NativeMediaType(i, &offered) == S_OK && matches(offered);
        }
    }
    Trace(kPin, u"CheckMediaType", accepted ? u"S_OK" : u"E_FAIL");
    return accepted ? S_OK : E_FAIL;
}

STDMETHODIMP CVelmAudioStream::SetFormat(AM_MEDIA_TYPE* pmt) {
    Trace(kPin, u"SetFormat", u"start");
    CAutoLock lock(m_pFilter->pStateLock());
    if (!pmt)
        return E_POINTER;
    if (m_pFilter->IsActive()) {
        Trace(kPin, u"SetFormat", u"VFW_E_NOT_STOPPED");
        return VFW_E_NOT_STOPPED;
    }
    const BYTE wasSet = m_bFormatSet;
    m_bFormatSet = 0;
    HRESULT hr = S_OK;
    CMediaType copy(*pmt, &hr);
    if (FAILED(hr) || CheckMediaType(&copy) != S_OK) {
        m_bFormatSet = wasSet;
        Trace(kPin, u"SetFormat", u"VFW_E_INVALIDMEDIATYPE");
        return VFW_E_INVALIDMEDIATYPE;
    }
    if (FAILED(m_mtSet.Set(copy))) {
        Trace(kPin, u"SetFormat", u"E_OUTOFMEMORY");
        return E_OUTOFMEMORY;
    }
    m_bFormatSet = 1;
    if (IsConnected() && FAILED(m_pFilter->ReconnectPin(this, &m_mtSet))) {
        Trace(kPin, u"SetFormat", u"ReconnectPin->VFW_E_INVALIDMEDIATYPE");
        return VFW_E_INVALIDMEDIATYPE;
    }
    m_iAudioFormat = reinterpret_cast<const WAVEFORMATEX*>(m_mtSet.pbFormat)->wBitsPerSample == 24;
    WriteFormatValue(u"AudioFormat", m_iAudioFormat);
    Trace(kPin, u"SetFormat", u"S_OK");
    return S_OK;
}

STDMETHODIMP CVelmAudioStream::GetFormat(AM_MEDIA_TYPE** ppmt) {
    Trace(kPin, u"GetFormat", u"start");
    CAutoLock lock(m_pFilter->pStateLock());
    if (!ppmt)
        return E_POINTER;
    m_iAudioFormat = ReadFormatValue(u"AudioFormat", 1);
    HRESULT hr;
    if (IsConnected()) {
        hr = NewMediaTypeCopy(m_mt, ppmt);
    } else if (m_bFormatSet) {
        hr = NewMediaTypeCopy(m_mtSet, ppmt);
    } else {
        CMediaType mt;
        hr = NativeMediaType(int(m_iAudioFormat), &mt);
        if (SUCCEEDED(hr))
            hr = NewMediaTypeCopy(mt, ppmt);
    }
    if (SUCCEEDED(hr))
        Trace(kPin, u"GetFormat", u"S_OK");
    return hr;
}

STDMETHODIMP CVelmAudioStream::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) {
    Trace(kPin, u"GetStreamCaps", u"start");
    if (iIndex > 1) {
        Trace(kPin, u"GetStreamCaps", u"S_FALSE");
        return S_FALSE;
    }
    if (iIndex < 0)
        return E_INVALIDARG;
    if (!ppmt || !pSCC)
        return E_POINTER;
    CMediaType mt;
    HRESULT hr = NativeMediaType(iIndex, &mt);
    if (SUCCEEDED(hr))
        hr = NewMediaTypeCopy(mt, ppmt);
    if (FAILED(hr))
        return hr;
    auto* caps = reinterpret_cast<AUDIO_STREAM_CONFIG_CAPS*>(pSCC);
    std::memset(caps, 0, sizeof(*caps));
    caps->guid = MEDIATYPE_Audio;
    caps->MinimumChannels = caps->MaximumChannels = 2;
    caps->MinimumBitsPerSample = 16;
    caps->MaximumBitsPerSample = 24;
    caps->MinimumSampleFrequency = caps->MaximumSampleFrequency = 48000;
    Trace(kPin, u"GetStreamCaps", u"S_OK");
    return S_OK;
}

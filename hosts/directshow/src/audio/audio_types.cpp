// The audio pin's two PCM types (16-bit WAVEFORMATEX, 24-bit WAVEFORMATEXTENSIBLE), what the
// check adds for them and the format index SetFormat stores.
#include "audio.h"

#include <cstring>

using namespace velm_capture;

namespace {

constexpr WCHAR kPin[] = u"CVelmAudioStream";

} // namespace

// The position doubles as the format index used elsewhere: 0 is 16-bit, 1 is 24-bit, and
// put_BitDepth passes its value straight in. A position above 1 gives VFW_S_NO_MORE_ITEMS, which
// is a success code, so a caller that needs a filled type must test for S_OK. The position is
// checked before the pointer.
HRESULT CVelmAudioStream::NativeMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition > 1)
        return VFW_S_NO_MORE_ITEMS;
    if (iPosition < 0)
        return E_INVALIDARG;
    CAutoLock lock(m_pFilter->pStateLock());
    if (!pmt)
        return E_POINTER;
    // A type used before keeps no format block of its own.
    pmt->ResetFormatBuffer();
    pmt->InitMediaType();
    const bool extensible = iPosition == 1;
    const ULONG size = extensible ? sizeof(WAVEFORMATEXTENSIBLE) : sizeof(WAVEFORMATEX);
    auto* wfx = reinterpret_cast<WAVEFORMATEXTENSIBLE*>(pmt->AllocFormatBuffer(size));
    if (!wfx)
        return E_OUTOFMEMORY;
    // Clearing the block leaves cbSize at 0 for the 16-bit type, which has no bytes after its
    // WAVEFORMATEX.
    std::memset(wfx, 0, size);
    WAVEFORMATEX& f = wfx->Format;
    f.wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 48000;
    f.wBitsPerSample = extensible ? 24 : 16;
    // Bytes for one sample of both channels: 2 * 16 / 8 = 4 or 2 * 24 / 8 = 6. The next line turns
    // that into 192,000 or 288,000 bytes per second.
    f.nBlockAlign = WORD(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    if (extensible) {
        // The bytes that follow the WAVEFORMATEX part: 40 for the whole extensible structure less
        // 18.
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

// Only the success of the status call counts; the contents of the status are not looked at.
HRESULT CVelmAudioStream::CheckInput() {
    ORVSDI_CameraStatus status{};
    if (ORVSDI_GetCameraStatus(m_hGrabber, m_nPort, &status) != ORVSDI_STATUS_OK) {
        Trace(kPin, u"CheckMediaType", u"VFW_E_NO_CAPTURE_HARDWARE");
        return VFW_E_NO_CAPTURE_HARDWARE;
    }
    return S_OK;
}

// The format type is tested first because the cast holds only for a WAVEFORMATEX block. After that
// the sample rate alone decides, so bit depth and channels play no part.
bool CVelmAudioStream::SameFormat(const CMediaType& offered, const CMediaType& proposed) const {
    return offered.formattype == FORMAT_WaveFormatEx &&
           reinterpret_cast<const WAVEFORMATEX*>(offered.pbFormat)->nSamplesPerSec ==
               reinterpret_cast<const WAVEFORMATEX*>(proposed.pbFormat)->nSamplesPerSec;
}

void CVelmAudioStream::FormatStored(const CMediaType& mt) {
    // The comparison yields the index itself: 24 bits store 1, any other depth stores 0, matching
    // the positions of NativeMediaType.
    m_iAudioFormat = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat)->wBitsPerSample == 24;
    WriteFormatValue(u"AudioFormat", m_iAudioFormat);
}

int CVelmAudioStream::StoredIndex() {
    m_iAudioFormat = ReadFormatValue(u"AudioFormat", 1);
    return int(m_iAudioFormat);
}

// On success *ppmt holds a copy that the caller frees with DeleteMediaType. pSCC must have room
// for an AUDIO_STREAM_CONFIG_CAPS.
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
    // The capabilities are the same for both indexes and span 16 to 24 bits; fields not set below
    // stay zero.
    std::memset(caps, 0, sizeof(*caps));
    caps->guid = MEDIATYPE_Audio;
    caps->MinimumChannels = caps->MaximumChannels = 2;
    caps->MinimumBitsPerSample = 16;
    caps->MaximumBitsPerSample = 24;
    caps->MinimumSampleFrequency = caps->MaximumSampleFrequency = 48000;
    Trace(kPin, u"GetStreamCaps", u"S_OK");
    return S_OK;
}

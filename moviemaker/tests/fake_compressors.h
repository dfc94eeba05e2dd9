// Compressors the dialog tests bind in place of real ones: an audio compressor whose output pin
// lists chosen capabilities and records SetFormat, and a video compressor that records its VfW
// configure dialog.
#pragma once

#include <streams.h>

#include <cstring>
#include <vector>

namespace moviemaker_test {

// Both fakes pass this id to CBaseFilter, so a class id does not tell one from the other.
DEFINE_GUID(CLSID_FakeCompressor, 0x3E2F61A4, 0x7B10, 0x4C55, 0x9D, 0x2A, 0x61, 0x0B, 0x88, 0x47,
            0xC3, 0x19);

// One entry of CapabilityPin::caps. The two flags pick which branch GetStreamCaps takes; wf
// reaches the caller only when both are true.
struct Capability {
    WAVEFORMATEX wf{};
    bool readable = true;    // GetStreamCaps fails when not
    bool wave_format = true; // FORMAT_None when not
};

// The final 0 is cbSize: no extra bytes follow the structure. Nothing is derived, so the caller
// keeps the numbers consistent: 2 channels of 16 bits at 48000 Hz need align 4 and avg 192000.
inline WAVEFORMATEX Wave(WORD tag, WORD channels, DWORD rate, DWORD avg, WORD align, WORD bits) {
    return WAVEFORMATEX{tag, channels, rate, avg, align, bits, 0};
}

class CapabilityPin : public CBaseOutputPin, public IAMStreamConfig {
public:
    CapabilityPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseOutputPin(u"caps", filter, lock, phr, u"Out") {}

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // The base class does not know this interface, so it is answered here; GetInterface also
        // adds the caller's reference.
        if (riid == IID_IAMStreamConfig)
            return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override { return S_OK; }

    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override {
        // Zeroed first because a format block may be shorter than WAVEFORMATEX: a 16-byte
        // PCMWAVEFORMAT leaves cbSize at 0. Of a longer block only the leading 18 bytes are kept.
        WAVEFORMATEX wf{};
        std::memcpy(&wf, pmt->pbFormat, std::min<size_t>(pmt->cbFormat, sizeof wf));
        formats_set.push_back(wf);
        return S_OK;
    }
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE**) override { return E_NOTIMPL; }
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override {
        *count = int(caps.size());
        *size = caps_size;
        return S_OK;
    }
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** ppmt, BYTE* scc) override {
        // An index outside the list ends the enumeration with S_FALSE, which SUCCEEDED would
        // accept, and leaves both outputs unwritten.
        if (index < 0 || size_t(index) >= caps.size())
            return S_FALSE;
        const Capability& c = caps[size_t(index)];
        if (!c.readable)
            return E_FAIL;
        CMediaType mt(&MEDIATYPE_Audio);
        if (c.wave_format) {
            mt.SetFormatType(&FORMAT_WaveFormatEx);
            mt.SetFormat(reinterpret_cast<const BYTE*>(&c.wf), sizeof c.wf);
        } else {
            // This type carries no format block, so a caller has to check the format type before
            // it reads pbFormat.
            mt.SetFormatType(&FORMAT_None);
        }
        // Clears the full structure whatever caps_size says, so the caller's buffer must be at
        // least that large.
        std::memset(scc, 0, sizeof(AUDIO_STREAM_CONFIG_CAPS));
        *ppmt = CreateMediaType(&mt);
        return S_OK;
    }

    std::vector<Capability> caps;
    // The size GetNumberOfCapabilities reports; a test can change it to present an unexpected
    // structure size.
    int caps_size = sizeof(AUDIO_STREAM_CONFIG_CAPS);
    std::vector<WAVEFORMATEX> formats_set;
};

class FakeAudioCompressor : public CBaseFilter {
public:
    explicit FakeAudioCompressor(HRESULT* phr)
        : CBaseFilter(u"fake audio compressor", nullptr, &lock_, CLSID_FakeCompressor, phr),
          pin(this, &lock_, phr) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &pin : nullptr; }

    // Declared before pin, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse.
    CCritSec lock_;
    CapabilityPin pin;
};

// No pins: only its configure dialog matters.
class FakeVfwCompressor : public CBaseFilter, public IAMVfwCompressDialogs {
public:
    explicit FakeVfwCompressor(HRESULT* phr)
        : CBaseFilter(u"fake vfw compressor", nullptr, &lock_, CLSID_FakeCompressor, phr) {}

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IAMVfwCompressDialogs)
            return GetInterface(static_cast<IAMVfwCompressDialogs*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    STDMETHODIMP ShowDialog(int dialog, HWND parent) override {
        // No window opens; the call is only noted, in order, with the parent it was given.
        shown.push_back({dialog, parent});
        return S_OK;
    }
    STDMETHODIMP GetState(LPVOID, int*) override { return E_NOTIMPL; }
    STDMETHODIMP SetState(LPVOID, int) override { return E_NOTIMPL; }
    STDMETHODIMP SendDriverMessage(int, long, long) override { return E_NOTIMPL; }

    struct Shown {
        int dialog;
        HWND parent;
    };
    std::vector<Shown> shown;
    CCritSec lock_;
};

} // namespace moviemaker_test

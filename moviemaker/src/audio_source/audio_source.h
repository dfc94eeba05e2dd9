// The audio push source: a source filter whose one pin turns the caller's audio blocks (48 kHz
// stereo, 16-bit PCM or 24-bit extensible) into samples stamped like video frames.
#pragma once

#include "changed_source/changed_source.h"
#include "source_common.h"

#include <cstdint>

DEFINE_GUID(IID_IAudio, 0x68B04166, 0xFCDD, 0x48A4, 0x8C, 0xF8, 0xD7, 0xCC, 0x89, 0x80, 0x6A, 0xD2);
DEFINE_GUID(CLSID_AudioSource, 0x72457924, 0x1DB8, 0x4142, 0xB2, 0x81, 0x6B, 0xCE, 0x74, 0x87, 0x84,
            0x8D);

// Callers reach these methods by vtable slot, so their order and signatures are part of the
// contract behind IID_IAudio. A new method belongs in a new interface, or callers built against
// this one could land in the wrong slot.
struct IAudio : public IUnknown {
    STDMETHOD(InitParam2)(UINT bitsPerSample, UINT id, int fps) PURE;
    STDMETHOD(AddFrame)(BYTE* buffer, UINT size, LONGLONG time) PURE;
    STDMETHOD(AddFrame2)(BYTE* buffer, UINT size, LONGLONG time, LONGLONG frameNumber) PURE;
    STDMETHOD(ReleaseFilterData)() PURE;
    STDMETHOD(SetEvents)(HANDLE sampleReady, HANDLE bufferReady, HANDLE bufferDone) PURE;
};

class CAudioSource;

// The pin holds one pending block for the streaming thread: FillBuffer takes it under the filter's
// state lock, and three events pace the exchange with the feeder. A type kept by SetFormat
// overrides the two built-in ones.
class CPinAudioStream : public CSourceStream, public IKsPropertySet, public IAMStreamConfig {
public:
    CPinAudioStream(HRESULT* phr, CAudioSource* pFilter);
    ~CPinAudioStream() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) override;
    HRESULT Active() override;
    HRESULT FillBuffer(IMediaSample* pSample) override;
    // Quality messages are refused, so a late consumer does not change the pace or the stamps.
    STDMETHODIMP Notify(IBaseFilter*, Quality) override { return E_NOTIMPL; }

    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* piCount, int* piSize) override;
    STDMETHODIMP GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;
    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size,
                     DWORD* returned) override {
        return GetCapturePinCategory(set, id, data, size, returned);
    }
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override {
        return QueryCapturePinCategory(set, id, support);
    }

    // Bytes of one sample buffer: one second of the stored type.
    UINT BufferBytes() const;
    // Bytes of one sample frame (every channel) of the stored type.
    UINT FrameBytes() const;

private:
    // The hand-off fields below have no setters; friendship is what lets the filter reach them.
    friend class CAudioSource;
    const WAVEFORMATEX* StoredFormat() const;

    // The waiting block. FillBuffer clears the pointer after its copy without freeing it, so the
    // streaming side does not own this memory.
    BYTE* m_pData = nullptr;
    UINT m_cbData = 0;
    // Tells FillBuffer that the wake-up it received belongs to a block taken back; it clears the
    // flag, counts a drop and waits again.
    bool m_bWithdrawn = false;
    // Read outside the lock, hence atomic. FillBuffer tests it just after its endless wait, so
    // setting it must be paired with a signal on m_hEventSampleReady or the thread keeps sleeping.
    std::atomic<UINT> m_bStop{0};
    HANDLE m_hEventSampleReady = nullptr;
    HANDLE m_hEventAudioBufferReady = nullptr;
    HANDLE m_hEventAudioBufferDone = nullptr;
    int64_t m_iFrameNumber = 0;
    uint64_t m_cFramesTotal = 0;
    // Drops since the last filled sample; FillBuffer adds them to m_iFrameNumber and starts again
    // from 0.
    uint64_t m_cDrop = 0;
    UINT m_nFps = 0;
    CMediaType m_mtSet;
    BYTE m_bFormatSet = 0;
    CAudioSource* m_pSourceFilter;
};

class CAudioSource : public CSource, public IAudio, public IPendingBuffer {
public:
    CAudioSource(LPUNKNOWN pUnk, HRESULT* phr);
    ~CAudioSource() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP InitParam2(UINT bitsPerSample, UINT id, int fps) override;
    STDMETHODIMP AddFrame(BYTE* buffer, UINT size, LONGLONG time) override;
    STDMETHODIMP AddFrame2(BYTE* buffer, UINT size, LONGLONG time, LONGLONG frameNumber) override;
    STDMETHODIMP ReleaseFilterData() override;
    STDMETHODIMP SetEvents(HANDLE sampleReady, HANDLE bufferReady, HANDLE bufferDone) override;
    STDMETHODIMP WithdrawBuffer() override;

    CPinAudioStream* Pin() const { return m_pPin; }

private:
    // A block over one second or not a whole number of sample frames: E_INVALIDARG.
    HRESULT CheckBlock(BYTE* buffer, UINT size) const;
    HRESULT Store(BYTE* buffer, UINT size);

    CPinAudioStream* m_pPin = nullptr;
    LONGLONG m_rtFirstFrame = 0;
    LONGLONG m_llLastFrameNumber = 0;
};

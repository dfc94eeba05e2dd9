// The video push source: a source filter whose one pin turns the caller's frames into samples,
// stamped from its own frame counter, with missing frames found by frame number or by time.
#pragma once

#include "changed_source/changed_source.h"
#include "source_common.h"

#include <cstdint>

// Declares the COM interfaces through which an application feeds video into a graph, with the
// filter and pin that serve them. The filter is called on the application's threads while the pin
// runs a streaming thread, and they meet in the pin's fields, which the filter reaches as a
// friend, and in three events. For each frame the pin signals buffer ready, the caller stores a
// pointer and signals frame ready, and the pin copies and signals buffer done.
DEFINE_GUID(IID_IMovie, 0x8F821966, 0xCAC4, 0x45E9, 0x86, 0x77, 0x7C, 0xBB, 0xBC, 0xF6, 0xDF, 0x8D);
DEFINE_GUID(IID_IMovie2, 0x8F821967, 0xCAC4, 0x45E9, 0x86, 0x77, 0x7C, 0xBB, 0xBC, 0xF6, 0xDF,
            0x8D);
DEFINE_GUID(CLSID_PushSourceReadRAW, 0xBD19D5F4, 0x4828, 0x40F4, 0xB1, 0x7F, 0x34, 0x6A, 0xEE, 0x15,
            0x2B, 0xF3);

// Callers bind to the order of these methods, so it must not change; a negative height in
// InitParam means that the first row is the top one.
struct IMovie : public IUnknown {
    STDMETHOD(InitParam)(UINT width, int height, int fps, UINT compressed, UINT id) PURE;
    STDMETHOD(AddFrame)(BYTE* frame, UINT size, LONGLONG time) PURE;
    STDMETHOD(ReleaseFilterData)() PURE;
    STDMETHOD(SetEvents)(HANDLE frameReady, HANDLE bufferReady, HANDLE bufferDone) PURE;
};

// Extends the table of IMovie, so a single pointer can answer for both identifiers.
struct IMovie2 : public IMovie {
    STDMETHOD(InitParam2)(UINT width, int height, double fps, UINT compressed, UINT id) PURE;
    STDMETHOD(AddFrame2)(BYTE* frame, UINT size, LONGLONG time, LONGLONG frameNumber) PURE;
    STDMETHOD(SetFrameData)(const UINT* pixelFormat) PURE;
};

class CPushSourceReadRAW;

class CPushPinReadRAW : public CSourceStream, public IKsPropertySet, public IAMStreamConfig {
public:
    CPushPinReadRAW(HRESULT* phr, CPushSourceReadRAW* pFilter);
    ~CPushPinReadRAW() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) override;
    HRESULT FillBuffer(IMediaSample* pSample) override;
    // Frames arrive at the caller's pace, so the pin declines requests to adjust its rate.
    STDMETHODIMP Notify(IBaseFilter*, Quality) override { return E_FAIL; }

    // IAMStreamConfig
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* piCount, int* piSize) override;
    STDMETHODIMP GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;
    // IKsPropertySet
    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size,
                     DWORD* returned) override {
        return GetCapturePinCategory(set, id, data, size, returned);
    }
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override {
        return QueryCapturePinCategory(set, id, support);
    }

    // Rewrites m_pbmi for the pixel code and the geometry.
    void SetHeader(UINT pixelFormat, LONG width, LONG height);

private:
    friend class CPushSourceReadRAW;
    void CopyFrame(BYTE* dst);

    // Owned by the pin and allocated once; SetHeader rewrites it in place.
    BITMAPINFO* m_pbmi;
    // Borrowed from the caller, and null while no frame is pending.
    BYTE* m_pData = nullptr;
    bool m_bWithdrawn = false; // the caller took its frame back: the next wake-up drops it
    // Signalled towards the pin, while the next two go from the pin to the caller: one asks for a
    // frame, the other says the last one is finished with.
    HANDLE m_hEventFrameReady = nullptr;
    HANDLE m_hEventBufferReady = nullptr;
    HANDLE m_hEventBufferDone = nullptr;
    // Atomic because ReleaseFilterData sets it without the state lock while the streaming thread
    // reads it.
    std::atomic<UINT> m_bStop{0};
    UINT m_bTopDown = 0;
    // Frames missing since the last sample; FillBuffer adds them to m_iFrameNumber and starts
    // again from zero.
    uint64_t m_cDrop = 0;
    // Counts offered and missing frames together; at zero, the next frame's time becomes the base
    // for all later ones.
    uint64_t m_cFramesTotal = 0;
    int64_t m_iFrameNumber = 0;
    UINT m_nPixelFormat = 0;
    // In 100-nanosecond units, so one second until InitParam2 sets it.
    LONGLONG m_rtFrameLength = 10000000;
    CPushSourceReadRAW* m_pSourceFilter;
};

class CPushSourceReadRAW : public CSource, public IMovie2, public IPendingBuffer {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CPushSourceReadRAW() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMovie
    STDMETHODIMP InitParam(UINT width, int height, int fps, UINT compressed, UINT id) override {
        return InitParam2(width, height, fps, compressed, id);
    }
    STDMETHODIMP AddFrame(BYTE* frame, UINT size, LONGLONG time) override;
    STDMETHODIMP ReleaseFilterData() override;
    STDMETHODIMP SetEvents(HANDLE frameReady, HANDLE bufferReady, HANDLE bufferDone) override;
    // IMovie2
    STDMETHODIMP InitParam2(UINT width, int height, double fps, UINT compressed, UINT id) override;
    STDMETHODIMP AddFrame2(BYTE* frame, UINT size, LONGLONG time, LONGLONG frameNumber) override;
    STDMETHODIMP SetFrameData(const UINT* pixelFormat) override;
    // IPendingBuffer
    STDMETHODIMP WithdrawBuffer() override;

    // The filter keeps ownership and deletes the pin in its destructor.
    CPushPinReadRAW* Pin() const { return m_pPin; }

private:
    CPushSourceReadRAW(LPUNKNOWN pUnk, HRESULT* phr);
    // The break flag consumes a counted gap; the frame is then counted and stored.
    HRESULT CountAndStore(BYTE* frame, uint64_t gap);

    CPushPinReadRAW* m_pPin = nullptr;
    uint64_t m_rtFrameLength = 10000000;
    LONGLONG m_rtFirstFrame = 0;
    LONGLONG m_llLastFrameNumber = 0;
    // Stays set across frames without a gap until a gap uses it up or InitParam2 clears it.
    BYTE m_bBreakFrame = 0;
};

// CMediaSample and CMemAllocator: samples over buffers the allocator owns.
#pragma once

#include "streams/media_type.h"
#include "streams/unknown.h"

#include <condition_variable>
#include <mutex>
#include <vector>

class CMemAllocator;

// Its last Release hands it back to the allocator instead of deleting it.
class CMediaSample : public IMediaSample2 {
public:
    CMediaSample(CMemAllocator* pAllocator, BYTE* pBuffer, LONG length);
    virtual ~CMediaSample();
    CMediaSample(const CMediaSample&) = delete;
    CMediaSample& operator=(const CMediaSample&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
    STDMETHODIMP_(long) GetSize() override { return m_cbBuffer; }
    STDMETHODIMP GetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) override;
    STDMETHODIMP SetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) override;
    STDMETHODIMP IsSyncPoint() override { return flag(AM_SAMPLE_SPLICEPOINT); }
    STDMETHODIMP SetSyncPoint(BOOL b) override { return set_flag(AM_SAMPLE_SPLICEPOINT, b); }
    STDMETHODIMP IsPreroll() override { return flag(AM_SAMPLE_PREROLL); }
    STDMETHODIMP SetPreroll(BOOL b) override { return set_flag(AM_SAMPLE_PREROLL, b); }
    STDMETHODIMP_(long) GetActualDataLength() override { return m_lActual; }
    STDMETHODIMP SetActualDataLength(long length) override;
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
    STDMETHODIMP IsDiscontinuity() override { return flag(AM_SAMPLE_DATADISCONTINUITY); }
    STDMETHODIMP SetDiscontinuity(BOOL b) override {
        return set_flag(AM_SAMPLE_DATADISCONTINUITY, b);
    }
    STDMETHODIMP GetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) override;
    STDMETHODIMP SetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) override;
    STDMETHODIMP GetProperties(DWORD cbProperties, BYTE* pbProperties) override;
    STDMETHODIMP SetProperties(DWORD cbProperties, const BYTE* pbProperties) override;

    // Clears times, flags and the media type for the next use.
    void Recycle();

protected:
    HRESULT flag(DWORD f) const { return (m_dwFlags & f) ? S_OK : S_FALSE; }
    HRESULT set_flag(DWORD f, BOOL on) {
        m_dwFlags = on ? (m_dwFlags | f) : (m_dwFlags & ~f);
        return S_OK;
    }

    DWORD m_dwFlags = 0;
    DWORD m_dwTypeSpecificFlags = 0;
    BYTE* m_pBuffer;
    LONG m_lActual = 0;
    LONG m_cbBuffer;
    CMemAllocator* m_pAllocator;
    REFERENCE_TIME m_Start = 0;
    REFERENCE_TIME m_End = 0;
    LONGLONG m_MediaStart = 0;
    LONGLONG m_MediaEnd = 0;
    AM_MEDIA_TYPE* m_pMediaType = nullptr;
    DWORD m_dwStreamId = 0;
    std::atomic<LONG> m_cRef{0};
};

// Buffers in memory. SetProperties refuses an alignment of 0 (or not a power of two); GetBuffer
// waits for a free sample while committed and answers VFW_E_NOT_COMMITTED once decommitted,
// also to a caller that was waiting. Memory is freed when the last sample comes back after
// Decommit.
class CMemAllocator : public CUnknown, public IMemAllocator {
public:
    CMemAllocator(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CMemAllocator() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                               ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                           REFERENCE_TIME* pEndTime, DWORD dwFlags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

private:
    void free_memory(); // under m_lock, with every sample back

    std::mutex m_lock;
    std::condition_variable m_freed;
    ALLOCATOR_PROPERTIES m_props{};
    bool m_bCommitted = false;
    bool m_bPropertiesSet = false;
    std::vector<BYTE> m_memory;
    std::vector<CMediaSample*> m_all;
    std::vector<CMediaSample*> m_free;
};

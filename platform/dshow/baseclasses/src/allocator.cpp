/*
 * Hands out media samples from one block of memory and takes them back for reuse. SetProperties
 * fixes the sizes, Commit carves the block into samples, GetBuffer lends one out, and the sample's
 * last Release sends it back through ReleaseBuffer. m_all lists the samples that exist and m_free
 * those not lent out, so equal sizes mean that nothing is outstanding. The block is freed only in
 * that state, which is why a Decommit with samples still out leaves the freeing to the last
 * ReleaseBuffer. The allocator's lists, sizes and committed flag are guarded by m_lock; a sample's
 * own fields are not.
 */
#include "streams/allocator.h"

#include <algorithm>
#include <cstring>

CMediaSample::CMediaSample(CMemAllocator* pAllocator, BYTE* pBuffer, LONG length)
    : m_pBuffer(pBuffer), m_cbBuffer(length), m_pAllocator(pAllocator) {}

// The media type is the sample's own copy. The buffer points into the allocator's block and is not
// freed here.
CMediaSample::~CMediaSample() {
    DeleteMediaType(m_pMediaType);
}

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMediaSample || riid == IID_IMediaSample2) {
        *ppv = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() {
    return ULONG(++m_cRef);
}

// The last reference does not delete the sample but returns it to the allocator. That call can
// free the sample, and even the allocator, so the count is kept in a local and no member is read
// afterwards.
STDMETHODIMP_(ULONG) CMediaSample::Release() {
    LONG left = --m_cRef;
    if (left == 0)
        m_pAllocator->ReleaseBuffer(this);
    return ULONG(left);
}

// Wipes what the previous user left behind. The old times stay in their fields but count as unset
// once the flags are zero, and the data length goes back to the whole buffer.
void CMediaSample::Recycle() {
    m_dwFlags = 0;
    m_dwTypeSpecificFlags = 0;
    m_lActual = m_cbBuffer;
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** ppBuffer) {
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = m_pBuffer;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) {
    if (!pStart || !pEnd)
        return E_POINTER;
    if (!(m_dwFlags & AM_SAMPLE_TIMEVALID))
        return VFW_E_SAMPLE_TIME_NOT_SET;
    *pStart = m_Start;
    // With a start but no stop the sample is given the shortest possible length: a start of 400000
    // yields an end of 400001, and the success code tells the caller that the end is made up.
    if (!(m_dwFlags & AM_SAMPLE_STOPVALID)) {
        *pEnd = m_Start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pEnd = m_End;
    return S_OK;
}

// A null start clears both times, whatever pEnd holds, so a stop time is never valid without a
// start.
STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) {
    if (!pStart) {
        m_dwFlags &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
        return S_OK;
    }
    m_Start = *pStart;
    m_dwFlags |= AM_SAMPLE_TIMEVALID;
    if (pEnd) {
        m_End = *pEnd;
        m_dwFlags |= AM_SAMPLE_STOPVALID;
    } else {
        m_dwFlags &= ~AM_SAMPLE_STOPVALID;
    }
    return S_OK;
}

STDMETHODIMP CMediaSample::SetActualDataLength(long length) {
    if (length < 0 || length > m_cbBuffer)
        return VFW_E_BUFFER_OVERFLOW;
    m_lActual = length;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    if (!ppMediaType)
        return E_POINTER;
    // SetProperties can raise the type-change flag without supplying a type, so the pointer is
    // checked as well.
    if (!(m_dwFlags & AM_SAMPLE_TYPECHANGED) || !m_pMediaType) {
        *ppMediaType = nullptr;
        return S_FALSE;
    }
    *ppMediaType = CreateMediaType(m_pMediaType);
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

// Stores a copy, so the caller keeps its own type. The pointer is nulled right after the delete
// because a failed copy returns early, and the destructor or Recycle would otherwise free the old
// type twice.
STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
    if (!pMediaType) {
        m_dwFlags &= ~AM_SAMPLE_TYPECHANGED;
        return S_OK;
    }
    m_pMediaType = CreateMediaType(pMediaType);
    if (!m_pMediaType)
        return E_OUTOFMEMORY;
    m_dwFlags |= AM_SAMPLE_TYPECHANGED;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) {
    if (!pStart || !pEnd)
        return E_POINTER;
    *pStart = m_MediaStart;
    *pEnd = m_MediaEnd;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) {
    m_MediaStart = pStart ? *pStart : 0;
    m_MediaEnd = pEnd ? *pEnd : 0;
    return S_OK;
}

// Copies as much of the structure as the caller has room for, with cbData giving the number of
// bytes written. Unlike GetMediaType, pMediaType is the sample's own pointer here: the caller must
// not free it, and it goes stale when the type is replaced or the sample recycled.
STDMETHODIMP CMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
    if (!pbProperties)
        return E_POINTER;
    AM_SAMPLE2_PROPERTIES p{};
    p.cbData = std::min<DWORD>(cbProperties, sizeof p);
    p.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    p.dwSampleFlags = m_dwFlags & ~AM_SAMPLE_TYPECHANGED;
    p.lActual = m_lActual;
    p.tStart = m_Start;
    p.tStop = m_End;
    p.dwStreamId = m_dwStreamId;
    p.pMediaType = (m_dwFlags & AM_SAMPLE_TYPECHANGED) ? m_pMediaType : nullptr;
    p.pbBuffer = m_pBuffer;
    p.cbBuffer = m_cbBuffer;
    std::memcpy(pbProperties, &p, p.cbData);
    return S_OK;
}

// How much is taken depends on the size given. The flags end at byte 12 and tStop at byte 32, so a
// call with 12 to 31 bytes changes only the flags, and one with 32 or more also sets the length
// and both times. The buffer pointer, buffer size and media type in the structure are ignored.
STDMETHODIMP CMediaSample::SetProperties(DWORD cbProperties, const BYTE* pbProperties) {
    if (!pbProperties)
        return E_POINTER;
    // Only whole fields up to the sample flags are taken.
    constexpr DWORD kFlagsEnd = offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags) + sizeof(DWORD);
    if (cbProperties < kFlagsEnd)
        return E_INVALIDARG;
    AM_SAMPLE2_PROPERTIES p{};
    std::memcpy(&p, pbProperties, std::min<DWORD>(cbProperties, sizeof p));
    m_dwTypeSpecificFlags = p.dwTypeSpecificFlags;
    m_dwFlags = p.dwSampleFlags | (m_dwFlags & AM_SAMPLE_TYPECHANGED);
    if (cbProperties >= offsetof(AM_SAMPLE2_PROPERTIES, tStop) + sizeof(REFERENCE_TIME)) {
        if (p.lActual < 0 || p.lActual > m_cbBuffer)
            return VFW_E_BUFFER_OVERFLOW;
        m_lActual = p.lActual;
        m_Start = p.tStart;
        m_End = p.tStop;
    }
    return S_OK;
}

CMemAllocator::CMemAllocator(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CUnknown(pName, pUnk, phr) {}

CMemAllocator::~CMemAllocator() {
    std::lock_guard guard(m_lock);
    m_bCommitted = false;
    free_memory();
}

STDMETHODIMP CMemAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMemAllocator)
        return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                          ALLOCATOR_PROPERTIES* pActual) {
    if (!pRequest || !pActual)
        return E_POINTER;
    std::lock_guard guard(m_lock);
    if (m_bCommitted)
        return VFW_E_ALREADY_COMMITTED;
    // Samples can still be out after a Decommit. Their block is kept until they return, and a
    // later Commit may reuse it, so the sizes must not change under it.
    if (m_free.size() != m_all.size())
        return VFW_E_BUFFERS_OUTSTANDING;
    // A power of two has a single bit set, so ANDing it with itself minus one gives zero: 16 & 15
    // is 0, but 12 & 11 is 8.
    const long align = pRequest->cbAlign;
    if (align <= 0 || (align & (align - 1)) != 0)
        return VFW_E_BADALIGN;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0)
        return E_INVALIDARG;
    ALLOCATOR_PROPERTIES p = *pRequest;
    // Each buffer with its prefix starts on the alignment.
    const long total = (p.cbBuffer + p.cbPrefix + align - 1) / align * align;
    // The padding goes to the caller as extra buffer space. With cbBuffer 1000, cbPrefix 4 and
    // cbAlign 16, total is 1008 and cbBuffer becomes 1004.
    p.cbBuffer = total - p.cbPrefix;
    m_props = p;
    m_bPropertiesSet = true;
    *pActual = p;
    return S_OK;
}

STDMETHODIMP CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps) {
    if (!pProps)
        return E_POINTER;
    std::lock_guard guard(m_lock);
    *pProps = m_props;
    return S_OK;
}

STDMETHODIMP CMemAllocator::Commit() {
    std::lock_guard guard(m_lock);
    if (m_bCommitted)
        return S_OK;
    // SetProperties accepts a zero count or size, and it is refused only here. Requiring the
    // properties to be set also keeps cbAlign above zero for the modulo below.
    if (!m_bPropertiesSet || m_props.cbBuffer <= 0 || m_props.cBuffers <= 0)
        return VFW_E_SIZENOTSET;
    if (m_all.empty()) { // memory of an earlier commit may still be in place
        const size_t stride = size_t(m_props.cbBuffer) + size_t(m_props.cbPrefix);
        try {
            // The extra cbAlign bytes leave room to move the start up to an aligned address.
            m_memory.assign(stride * size_t(m_props.cBuffers) + size_t(m_props.cbAlign), 0);
            BYTE* base = m_memory.data();
            // If the address is 4 past a multiple of 16, base moves by 12. The outer modulo turns
            // a step of 16 into 0 when it is already aligned. As the stride is a multiple of the
            // alignment, the later buffers' prefixes are aligned too.
            base += (m_props.cbAlign - reinterpret_cast<uintptr_t>(base) % m_props.cbAlign) %
                    m_props.cbAlign;
            for (long i = 0; i < m_props.cBuffers; ++i)
                m_all.push_back(
                    new CMediaSample(this, base + i * stride + m_props.cbPrefix, m_props.cbBuffer));
        } catch (const std::bad_alloc&) {
            free_memory();
            return E_OUTOFMEMORY;
        }
        m_free = m_all;
    }
    m_bCommitted = true;
    return S_OK;
}

STDMETHODIMP CMemAllocator::Decommit() {
    std::lock_guard guard(m_lock);
    if (!m_bCommitted)
        return S_OK;
    // Cleared before the waiters wake, since GetBuffer's loop tests it to decide whether to go on
    // waiting.
    m_bCommitted = false;
    if (m_free.size() == m_all.size())
        free_memory();
    m_freed.notify_all(); // waiting GetBuffer calls now fail
    return S_OK;
}

STDMETHODIMP CMemAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime, DWORD dwFlags) {
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = nullptr;
    std::unique_lock guard(m_lock);
    // The condition is tested again after each wake-up, as another thread may have taken the
    // returned sample or the allocator may have been decommitted meanwhile.
    while (m_bCommitted && m_free.empty()) {
        if (dwFlags & AM_GBF_NOWAIT)
            return VFW_E_TIMEOUT;
        m_freed.wait(guard);
    }
    if (!m_bCommitted)
        return VFW_E_NOT_COMMITTED;
    // Takes the sample returned last. From here m_free is shorter than m_all, so a Decommit
    // running after the unlock cannot free this sample.
    CMediaSample* sample = m_free.back();
    m_free.pop_back();
    guard.unlock();
    NonDelegatingAddRef(); // each sample out keeps the allocator
    sample->Recycle();
    sample->SetTime(pStartTime, pStartTime ? pEndTime : nullptr);
    // Raises the count from 0 to 1, the caller's reference, whose release brings the sample back.
    sample->AddRef();
    *ppBuffer = sample;
    return S_OK;
}

// Reached from CMediaSample::Release when a sample's count drops to zero.
STDMETHODIMP CMemAllocator::ReleaseBuffer(IMediaSample* pBuffer) {
    {
        std::lock_guard guard(m_lock);
        m_free.push_back(static_cast<CMediaSample*>(pBuffer));
        // The last sample to come home after a Decommit frees the block that Decommit had to
        // leave.
        if (!m_bCommitted && m_free.size() == m_all.size())
            free_memory();
        m_freed.notify_one();
    }
    // Gives back the reference GetBuffer took. It may be the last and destroy the allocator along
    // with m_lock, so the guard's scope has to end first.
    NonDelegatingRelease();
    return S_OK;
}

void CMemAllocator::free_memory() {
    for (CMediaSample* sample : m_all)
        delete sample;
    m_all.clear();
    m_free.clear();
    m_memory.clear();
    m_memory.shrink_to_fit();
}

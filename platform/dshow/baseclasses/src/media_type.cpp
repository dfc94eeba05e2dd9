/*
 * Manages DirectShow media types, whose format block lives on the COM task heap and whose pUnk is
 * a counted reference. CMediaType wraps the plain AM_MEDIA_TYPE and owns both, while the free
 * functions do the same work on bare structures. Copying and assignment go through Set, which
 * frees the old contents and leaves the deep copy to CopyMediaType; the destructor ends in
 * FreeMediaType. Buffer allocation goes through replace_format, which keeps pbFormat and cbFormat
 * in step.
 */
#include "streams/media_type.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CMediaType::CMediaType() {
    InitMediaType();
}

CMediaType::CMediaType(const GUID* type) {
    InitMediaType();
    majortype = *type;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr) {
    InitMediaType();
    HRESULT hr = Set(rt);
    if (FAILED(hr) && phr)
        *phr = hr;
}

CMediaType::CMediaType(const CMediaType& rt, HRESULT* phr)
    : CMediaType(static_cast<const AM_MEDIA_TYPE&>(rt), phr) {}

CMediaType::~CMediaType() {
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const CMediaType& rt) {
    Set(rt);
    return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& rt) {
    Set(rt);
    return *this;
}

// Sample size, the compression flags and pUnk take no part in equality. An empty format block
// skips memcmp, since its pointer may be null.
bool CMediaType::operator==(const CMediaType& rt) const {
    return majortype == rt.majortype && subtype == rt.subtype && formattype == rt.formattype &&
           cbFormat == rt.cbFormat &&
           (cbFormat == 0 || std::memcmp(pbFormat, rt.pbFormat, cbFormat) == 0);
}

HRESULT CMediaType::Set(const CMediaType& rt) {
    return Set(static_cast<const AM_MEDIA_TYPE&>(rt));
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& rt) {
    if (&rt == this)
        return S_OK;
    // Without the self-check above, this would free the source's block before it could be copied.
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &rt);
    // A failed copy leaves no block or pUnk reference behind, so wiping the fields leaks nothing.
    if (FAILED(hr))
        InitMediaType();
    return hr;
}

void CMediaType::SetSampleSize(ULONG sz) {
    if (sz == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = sz;
    }
}

BOOL CMediaType::SetFormat(const BYTE* pFormat, ULONG length) {
    if (!AllocFormatBuffer(length))
        return FALSE;
    if (length)
        std::memcpy(pbFormat, pFormat, length);
    return TRUE;
}

void CMediaType::ResetFormatBuffer() {
    CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

namespace {

// A zeroed block of the length in place of the type's format block, keeping the bytes that fit
// when asked; NULL (and the old block kept) when out of memory.
BYTE* replace_format(AM_MEDIA_TYPE& mt, ULONG length, bool keep) {
    if (length == 0) {
        CoTaskMemFree(mt.pbFormat);
        mt.pbFormat = nullptr;
        mt.cbFormat = 0;
        return nullptr;
    }
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!block)
        return nullptr;
    std::memset(block, 0, length);
    // Growing 40 bytes to 60 copies 40 and leaves 20 zero; shrinking to 16 copies only 16. The old
    // block must outlive this copy, so it is freed afterwards.
    if (keep && mt.pbFormat)
        std::memcpy(block, mt.pbFormat, std::min(length, mt.cbFormat));
    CoTaskMemFree(mt.pbFormat);
    mt.pbFormat = block;
    mt.cbFormat = length;
    return block;
}

} // namespace

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    return replace_format(*this, length, false);
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
    return replace_format(*this, length, true);
}

// Overwrites the fields without releasing them, so call it only on a new object or once the block
// and pUnk are gone. The defaults describe fixed-size samples of one byte.
void CMediaType::InitMediaType() {
    std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

BOOL CMediaType::IsPartiallySpecified() const {
    return majortype == GUID_NULL || formattype == GUID_NULL;
}

// GUID_NULL in the partial type acts as a wildcard for that field. When its formattype is
// GUID_NULL the format blocks are not compared either.
BOOL CMediaType::MatchesPartial(const CMediaType* ppartial) const {
    if (ppartial->majortype != GUID_NULL && majortype != ppartial->majortype)
        return FALSE;
    if (ppartial->subtype != GUID_NULL && subtype != ppartial->subtype)
        return FALSE;
    if (ppartial->formattype != GUID_NULL) {
        if (formattype != ppartial->formattype || cbFormat != ppartial->cbFormat)
            return FALSE;
        if (cbFormat && std::memcmp(pbFormat, ppartial->pbFormat, cbFormat) != 0)
            return FALSE;
    }
    return TRUE;
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc) {
    auto* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pmt)
        return nullptr;
    if (FAILED(CopyMediaType(pmt, pSrc))) {
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}

void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt) {
    CoTaskMemFree(mt.pbFormat);
    mt.pbFormat = nullptr;
    mt.cbFormat = 0;
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

// Overwrites the target without freeing it, so the target must hold nothing that still needs
// releasing. The plain assignment shares both pointers for a moment; the block is then duplicated
// and pUnk gets its own reference. On failure both are cleared, so the target never claims the
// source's resources.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource) {
    *pmtTarget = *pmtSource;
    if (pmtSource->cbFormat) {
        pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
        if (!pmtTarget->pbFormat) {
            pmtTarget->cbFormat = 0;
            pmtTarget->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
    } else {
        pmtTarget->pbFormat = nullptr;
    }
    if (pmtTarget->pUnk)
        pmtTarget->pUnk->AddRef();
    return S_OK;
}

DWORD WINAPI GetBitmapSize(const BITMAPINFOHEADER* pHeader) {
    if (pHeader->biCompression != BI_RGB && pHeader->biCompression != BI_BITFIELDS)
        return pHeader->biSizeImage;
    // A negative height marks a top-down bitmap, so its magnitude is used. For 3 pixels at 24 bits
    // and height -2, a row of 9 bytes is padded to 12 and the result is 24.
    const DWORD rows = DWORD(pHeader->biHeight < 0 ? -pHeader->biHeight : pHeader->biHeight);
    return DIBWIDTHBYTES(*pHeader) * rows;
}

// What the two push sources share: the interface through which a caller whose hand-off timed
// out takes its buffer back (no call returns while a streaming thread may still read from it),
// the pins' event handles and their pin category.
#pragma once

#include "changed_source/changed_source.h"
#include "changed_source/pin_category.h"

#include <functional>

DEFINE_GUID(IID_IPendingBuffer, 0x5C7D2A10, 0x3E41, 0x4F8B, 0x9A, 0x61, 0x2B, 0x7E, 0x44, 0x0C,
            0x18, 0xD3);

struct IPendingBuffer : public IUnknown {
    // S_OK: the buffer was withdrawn before the streaming thread copied it (the frame is dropped);
    // S_FALSE: it had been copied already.
    STDMETHOD(WithdrawBuffer)() PURE;
};

// Closes *held (when set) and stores a duplicate of `given`.
void ReplaceEventHandle(HANDLE* held, HANDLE given);
// Opens the event named prefix + " %d" (with the id) into *held when it is still NULL; false
// when it is still NULL afterwards.
bool OpenNamedEventIfMissing(HANDLE* held, const char* prefix, UINT id);
void CloseEventHandle(HANDLE* held);
// The media type copies IAMStreamConfig hands out (CoTaskMem, freed with DeleteMediaType).
HRESULT NewMediaTypeCopy(const CMediaType& mt, AM_MEDIA_TYPE** ppmt);

// The pins' stream configuration, over the types their GetMediaType offers.
// S_OK when the major type and the subtype (GUID_NULL: any) are those of an offered type.
HRESULT CheckOfferedType(CBasePin& pin, const CMediaType* pmt);
// IAMStreamConfig::SetFormat: refused while the filter runs or for a type the pin refuses;
// `keep` stores the type, then a connected pin is reconnected with it.
HRESULT SetStreamFormat(CBasePin& pin, CSource& filter, AM_MEDIA_TYPE* pmt,
                        const std::function<void(const CMediaType&)>& keep);
// IAMStreamConfig::GetFormat: the connection's type, else the first offered one.
HRESULT GetStreamFormat(CBasePin& pin, CSource& filter, AM_MEDIA_TYPE** ppmt);

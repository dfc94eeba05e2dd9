/*
 * Manages the event handles and answers the stream configuration calls for the push sources' pins.
 * A format change keeps a fixed order under the filter's state lock: the filter must be stopped,
 * the pin must accept the type, the type is kept, and only then is a connected pin reconnected.
 * Media types are handed out as copies that the caller frees.
 */
#include "source_common.h"

#include <string>

void CloseEventHandle(HANDLE* held) {
    if (*held)
        CloseHandle(*held);
    *held = nullptr;
}

// The duplicate is a handle of its own, so the giver may close the one it passed; a null `given`
// just leaves *held empty.
void ReplaceEventHandle(HANDLE* held, HANDLE given) {
    CloseEventHandle(held);
    if (given)
        DuplicateHandle(GetCurrentProcess(), given, GetCurrentProcess(), held, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
}

bool OpenNamedEventIfMissing(HANDLE* held, const char* prefix, UINT id) {
    if (!*held) {
        // Prefix "Frame" and id 7 give "Frame 7"; widening character by character suits ASCII
        // prefixes.
        std::string narrow = std::string(prefix) + " " + std::to_string(int(id));
        std::u16string name(narrow.begin(), narrow.end());
        *held = OpenEventW(EVENT_ALL_ACCESS, TRUE, name.c_str());
    }
    return *held != nullptr;
}

HRESULT NewMediaTypeCopy(const CMediaType& mt, AM_MEDIA_TYPE** ppmt) {
    *ppmt = CreateMediaType(&mt);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

HRESULT CheckOfferedType(CBasePin& pin, const CMediaType* pmt) {
    if (!pmt)
        return E_POINTER;
    // The walk ends at the first position the pin does not answer with S_OK, so GetMediaType must
    // refuse some position or the loop could run on.
    for (int position = 0;; ++position) {
        CMediaType own;
        if (pin.GetMediaType(position, &own) != S_OK)
            return E_FAIL;
        if (*own.Type() == *pmt->Type() &&
            (*pmt->Subtype() == GUID_NULL || *own.Subtype() == *pmt->Subtype()))
            return S_OK;
    }
}

HRESULT SetStreamFormat(CBasePin& pin, CSource& filter, AM_MEDIA_TYPE* pmt,
                        const std::function<void(const CMediaType&)>& keep) {
    CAutoLock lock(filter.pStateLock());
    if (!pmt)
        return E_POINTER;
    if (filter.IsActive())
        return VFW_E_NOT_STOPPED;
    CMediaType proposed(*pmt);
    if (FAILED(pin.CheckMediaType(&proposed)))
        return VFW_E_INVALIDMEDIATYPE;
    // The type stays kept even when the reconnect below fails.
    keep(proposed);
    if (pin.IsConnected()) {
        IFilterGraph* graph = filter.GetFilterGraph();
        if (!graph || FAILED(graph->Reconnect(&pin)))
            return VFW_E_INVALIDMEDIATYPE;
    }
    return S_OK;
}

HRESULT GetStreamFormat(CBasePin& pin, CSource& filter, AM_MEDIA_TYPE** ppmt) {
    CAutoLock lock(filter.pStateLock());
    if (!ppmt)
        return E_POINTER;
    CMediaType mt;
    if (pin.IsConnected())
        mt = pin.CurrentMediaType();
    else
        pin.GetMediaType(0, &mt);
    return NewMediaTypeCopy(mt, ppmt);
}

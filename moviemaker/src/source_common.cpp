#include "source_common.h"

#include <string>

void CloseEventHandle(HANDLE* held) {
    if (*held)
        CloseHandle(*held);
    *held = nullptr;
}

void ReplaceEventHandle(HANDLE* held, HANDLE given) {
    CloseEventHandle(held);
    if (given)
        DuplicateHandle(GetCurrentProcess(), given, GetCurrentProcess(), held, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
}

bool OpenNamedEventIfMissing(HANDLE* held, const char* prefix, UINT id) {
    if (!*held) {
        std::string narrow = std::string(prefix) + " " + std::to_string(int(id));
        std::u16string name(narrow.begin(), narrow.end());
        *held = OpenEventW(EVENT_ALL_ACCESS, TRUE, name.c_str());
    }
    return *held != nullptr;
}

HRESULT GetCapturePinCategory(REFGUID set, DWORD id, void* data, DWORD size, DWORD* returned) {
    if (set != AMPROPSETID_Pin)
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    if (!data && !returned)
        return E_POINTER;
    if (returned)
        *returned = sizeof(GUID);
    if (!data)
        return S_OK;
    if (size < sizeof(GUID))
        return E_UNEXPECTED;
    *static_cast<GUID*>(data) = PIN_CATEGORY_CAPTURE;
    return S_OK;
}

HRESULT QueryCapturePinCategory(REFGUID set, DWORD id, DWORD* support) {
    if (set != AMPROPSETID_Pin)
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    if (support)
        *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

HRESULT NewMediaTypeCopy(const CMediaType& mt, AM_MEDIA_TYPE** ppmt) {
    *ppmt = CreateMediaType(&mt);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

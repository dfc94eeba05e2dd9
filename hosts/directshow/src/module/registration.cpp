// DllRegisterServer and DllUnregisterServer: the two filters in their input device categories
// through the filter mapper, the type library, and the class keys of every row of the table.
#include "video/video.h"

#include <oleauto.h>

#include <string>

namespace {

const REGPINTYPES kVideoTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
                                   {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2}};
// A GUID_NULL subtype stands for any subtype, so both PCM types are covered by one row.
const REGPINTYPES kAudioTypes[] = {{&MEDIATYPE_Audio, &GUID_NULL}};

// The type count, 2 here and 1 for the audio pin, is written by hand and must follow the length of
// the array it goes with.
const REGFILTERPINS2 kVideoPin = {REG_PINFLAG_B_OUTPUT, 1, 2, kVideoTypes, 0, nullptr,
                                  &PIN_CATEGORY_CAPTURE};
const REGFILTERPINS2 kAudioPin = {REG_PINFLAG_B_OUTPUT, 1, 1, kAudioTypes, 0, nullptr,
                                  &PIN_CATEGORY_CAPTURE};

// The record keeps the pointer to the pin description, which therefore has to outlive it; the two
// callers pass constants of this file. Version 2 is what makes the mapper read cPins2 and rgPins2.
// MERIT_DO_NOT_USE keeps the graph builder from choosing the filter by itself.
REGFILTER2 FilterRecord(const REGFILTERPINS2* pin) {
    REGFILTER2 record{};
    record.dwVersion = 2;
    record.dwMerit = MERIT_DO_NOT_USE;
    record.cPins2 = 1;
    record.rgPins2 = pin;
    return record;
}

// The caller owns the returned mapper and releases it. Null means the creation failed, with the
// reason in *phr.
IFilterMapper2* CreateMapper(HRESULT* phr) {
    IFilterMapper2* mapper = nullptr;
    *phr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                            reinterpret_cast<void**>(&mapper));
    return SUCCEEDED(*phr) ? mapper : nullptr;
}

// The module's path as the type library loader takes it.
bool ModulePath(std::u16string& path) {
    char name[MAX_PATH];
    const DWORD n = GetModuleFileNameA(g_hInst, name, MAX_PATH);
    // A path that does not fit is cut and reported as MAX_PATH characters, so that length counts
    // as a failure too.
    if (n == 0 || n >= MAX_PATH)
        return false;
    WCHAR wide[MAX_PATH];
    const int m = MultiByteToWideChar(CP_ACP, 0, name, int(n), wide, MAX_PATH);
    if (m <= 0)
        return false;
    // Passing n converted the name without its terminator, so wide has none and the length m must
    // be given. The string adds its own terminator for c_str().
    path.assign(wide, size_t(m));
    return true;
}

} // namespace

// Both filters are registered whatever the other's result, and a filter's failure does not stop
// the type library or the class keys. It is kept in first and returned at the end. Without a
// mapper or a module path the function ends early, before the class keys.
STDAPI DllRegisterServer() {
    HRESULT hr = S_OK;
    IFilterMapper2* mapper = CreateMapper(&hr);
    if (!mapper)
        return hr;
    const REGFILTER2 video = FilterRecord(&kVideoPin), audio = FilterRecord(&kAudioPin);
    // The first failure is the result, the video filter's included.
    const HRESULT video_hr =
        mapper->RegisterFilter(CLSID_VelmCapture, u"Velmora Capture Video", nullptr,
                               &CLSID_VideoInputDeviceCategory, nullptr, &video);
    const HRESULT audio_hr =
        mapper->RegisterFilter(CLSID_VelmAudioCapture, u"Velmora Capture Audio", nullptr,
                               &CLSID_AudioInputDeviceCategory, nullptr, &audio);
    mapper->Release();
    HRESULT first = FAILED(video_hr) ? video_hr : audio_hr;
    std::u16string path;
    if (!ModulePath(path))
        return FAILED(first) ? first : HRESULT_FROM_WIN32(GetLastError());
    ITypeLib* library = nullptr;
    // A library that does not load is skipped; the class keys are still written.
    if (SUCCEEDED(LoadTypeLibEx(path.c_str(), REGKIND_REGISTER, &library)))
        library->Release();
    hr = AMovieDllRegisterServer2(TRUE);
    return FAILED(first) ? first : hr;
}

// Results of the mapper calls are not looked at, and a missing mapper is passed over, so that the
// remaining entries are still removed.
STDAPI DllUnregisterServer() {
    HRESULT hr = S_OK;
    if (IFilterMapper2* mapper = CreateMapper(&hr)) {
        mapper->UnregisterFilter(&CLSID_AudioInputDeviceCategory, nullptr, CLSID_VelmAudioCapture);
        mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, nullptr, CLSID_VelmCapture);
        mapper->Release();
    }
    std::u16string path;
    if (!ModulePath(path))
        return HRESULT_FROM_WIN32(GetLastError());
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads the library without registering it again; it is opened only to read the
    // identity that UnRegisterTypeLib needs.
    if (SUCCEEDED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library))) {
        TLIBATTR* attr = nullptr;
        if (SUCCEEDED(library->GetLibAttr(&attr))) {
            UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                              attr->syskind);
            // The attributes belong to the library, so they go back to it before it is released.
            library->ReleaseTLibAttr(attr);
        }
        library->Release();
    }
    return AMovieDllRegisterServer2(FALSE);
}

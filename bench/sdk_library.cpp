/*
 * Loads the SDK library at run time and fills a table of typed function pointers from its exports,
 * stopping at the first that is missing.
 */
#include "sdk_library.h"

#include <string>

namespace bench {
namespace {

template <class F> bool bind(HMODULE module, F& f, const char* name) {
    f = reinterpret_cast<F>(GetProcAddress(module, name));
    return f != nullptr;
}

} // namespace

bool SdkLibrary::load(const char* path) {
    const std::string text = path;
    // Widens the path byte by byte, which is right for ASCII only. The module stays loaded because
    // the pointers lead into it.
    HMODULE module = LoadLibraryW(std::u16string(text.begin(), text.end()).c_str());
    return module && bind(module, Init, "ORVSDI_Init") && bind(module, Done, "ORVSDI_Done") &&
           bind(module, GetDMAAccess, "ORVSDI_GetDMAAccess") &&
           bind(module, ReleaseDMAAccess, "ORVSDI_ReleaseDMAAccess") &&
           bind(module, StartGrab, "ORVSDI_StartGrab") &&
           bind(module, StopGrab, "ORVSDI_StopGrab") &&
           bind(module, GetGrabStat, "ORVSDI_GetGrabStat") &&
           bind(module, Decode, "ORVSDI_Decode") && bind(module, SnapFrames, "ORVSDI_SnapFrames") &&
           bind(module, SetSnapTimeout, "ORVSDI_SetSnapTimeout");
}

} // namespace bench

// libORVSDI.so loaded at run time, once VELMORA_HOME is set, with the exports the benchmarks call.
#pragma once

#include <windows.h>

#include "ORVSDI.h"

namespace bench {

struct SdkLibrary {
    decltype(&ORVSDI_Init) Init = nullptr;
    decltype(&ORVSDI_Done) Done = nullptr;
    decltype(&ORVSDI_GetDMAAccess) GetDMAAccess = nullptr;
    decltype(&ORVSDI_ReleaseDMAAccess) ReleaseDMAAccess = nullptr;
    decltype(&ORVSDI_StartGrab) StartGrab = nullptr;
    decltype(&ORVSDI_StopGrab) StopGrab = nullptr;
    decltype(&ORVSDI_GetGrabStat) GetGrabStat = nullptr;
    decltype(&ORVSDI_Decode) Decode = nullptr;
    decltype(&ORVSDI_SnapFrames) SnapFrames = nullptr;
    decltype(&ORVSDI_SetSnapTimeout) SetSnapTimeout = nullptr;

    // False when the library or one of the exports is missing.
    bool load(const char* path);
};

} // namespace bench

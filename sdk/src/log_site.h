// The SDK's log sites: one error or trace record per failed check, carrying the group, the
// function, the source unit and line, the severity, the event code and a formatted message.
// The log library is not wired yet: record_needed() answers false, so a site costs one call.
#pragma once

#include <windows.h>

namespace orvsdi::log {

inline constexpr char kGroupUnpack[] = "\"Unpack Functions\"";
inline constexpr char kGroupLookupTable[] = "\"Lookup Table Functions\"";
inline constexpr char kGroupSaveImage[] = "SaveImageFunctions";

inline constexpr WCHAR kUnitUnpack[] = u".\\ORVSDI_unpack.cpp";
inline constexpr WCHAR kUnitLutFile[] = u".\\ORVSDI_lutFile.cpp";
inline constexpr WCHAR kUnitSaveImage[] = u".\\ORVSDI_saveImage.cpp";

inline constexpr DWORD kTrace = 1;
inline constexpr DWORD kNotice = 2;
inline constexpr DWORD kError = 4;

struct Site {
    const char* group;
    const char* function;
    const WCHAR* file;
    DWORD line;
};

// Whether the SDK's log wants a record of this severity.
bool record_needed(DWORD severity);

// Writes one record; format is a wide format of the C runtime's dialect (%d, %hs, %ws, ...).
template <class... Args>
void record(const Site& site, DWORD severity, DWORD code, const WCHAR* format, Args... args) {
    if (!record_needed(severity))
        return;
    (void)site;
    (void)code;
    (void)format;
    ((void)args, ...);
}

} // namespace orvsdi::log

#define ORVSDI_LOG_SITE(group, function, unit)                                                     \
    (::orvsdi::log::Site{(group), (function), (unit), static_cast<DWORD>(__LINE__)})

// The SDK's log sites: one record per failed check, failed call or notice, carrying the group,
// the function, the source unit and line, the severity, the event code and a formatted message.
// Each build of the SDK supplies its own log identity (build_identity.h).
#pragma once

#include <windows.h>

#include "TalLog.h"

namespace orvsdi::log {

inline constexpr char kGroupInit[] = "Initializing functions";
inline constexpr char kGroupEnumerator[] = "DeviceEnumerator";
inline constexpr char kGroupIoctl[] = "IO Control wrapper";
inline constexpr char kGroupSaveImage[] = "SaveImageFunctions";
inline constexpr char kGroupGrabbing[] = "\"Grabbing Functions\"";
inline constexpr char kGroupUnpack[] = "\"Unpack Functions\"";
inline constexpr char kGroupLookupTable[] = "\"Lookup Table Functions\"";
inline constexpr char kGroupInternal[] = "\"Internal Functions\"";

inline constexpr WCHAR kUnitGrab[] = u".\\ORVSDI_grab.cpp";
inline constexpr WCHAR kUnitUnpack[] = u".\\ORVSDI_unpack.cpp";
inline constexpr WCHAR kUnitInit[] = u".\\ORVSDI_Init.cpp";
inline constexpr WCHAR kUnitDeviceInit[] = u".\\DeviceInit.cpp";
inline constexpr WCHAR kUnitLutFile[] = u".\\ORVSDI_lutFile.cpp";
inline constexpr WCHAR kUnitSaveImage[] = u".\\ORVSDI_saveImage.cpp";
inline constexpr WCHAR kUnitNoexp[] = u".\\ORVSDI_noexp.cpp";
inline constexpr WCHAR kUnitIoctl[] = u".\\ORVSDI_ioctl.cpp";
inline constexpr WCHAR kUnitAutoLock[] = u".\\AutoLock.cpp";

inline constexpr DWORD kTrace = 1;
inline constexpr DWORD kNotice = 2;
inline constexpr DWORD kWarning = 3;
inline constexpr DWORD kError = 4;

// Four-letter event codes, read from the most significant byte down.
constexpr DWORD four_cc(const char (&text)[5]) {
    return (DWORD(BYTE(text[0])) << 24) | (DWORD(BYTE(text[1])) << 16) |
           (DWORD(BYTE(text[2])) << 8) | DWORD(BYTE(text[3]));
}
inline constexpr DWORD kCodeDmaTaken = four_cc("DMA+");
inline constexpr DWORD kCodeDmaNotHeld = four_cc("DMA-");
inline constexpr DWORD kCodeEvent = four_cc("EVNT");
inline constexpr DWORD kCodeOpen = four_cc("OPEN");
inline constexpr DWORD kCodeIoFailed = four_cc("IOFA");
inline constexpr DWORD kCodeIoResult = four_cc("IOFR");
inline constexpr DWORD kCodeIoFirstCall = four_cc("IOCT");
inline constexpr DWORD kCodeTester = four_cc("TSTR");

struct Site {
    const char* group;
    const char* function;
    const WCHAR* file;
    DWORD line;
};

// Whether the SDK's log wants a record of this severity.
bool record_needed(DWORD severity);

// Fills the rest of a record prepared by record() and hands it to the log; frees both texts.
void output(const Site& site, DWORD severity, DWORD code, TLOwnLogRecord& record, char* time,
            WCHAR* message);

// Writes one record; format is a wide format of the C runtime's dialect (%d, %hs, %s, ...).
template <class... Args>
void record(const Site& site, DWORD severity, DWORD code, const WCHAR* format, Args... args) {
    if (!record_needed(severity))
        return;
    TLOwnLogRecord rec{};
    rec.dwSeverity = 5;
    rec.dwCode = 0xFFFFFFFF;
    rec.nDay = -1;
    char* time = TLGetTimeStr(&rec);
    WCHAR* message = TLGetErrorStrW(format, args...);
    output(site, severity, code, rec, time, message);
}

} // namespace orvsdi::log

#define ORVSDI_LOG_SITE(group, function, unit)                                                     \
    (::orvsdi::log::Site{(group), (function), (unit), static_cast<DWORD>(__LINE__)})

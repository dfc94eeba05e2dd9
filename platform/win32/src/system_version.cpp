// The Windows version the layer reports.
#include "velm/win32/system.h"
#include "velm/win32/text.h"

#include "handleapi.h"
#include "sysinfoapi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace velm::win32 {
namespace {

// Used when no version has been set and the environment gives none that parses; build_number maps
// it to 7601.
constexpr WindowsVersion kDefaultVersion{6, 1};

struct VersionSetting {
    std::mutex lock;
    std::optional<WindowsVersion> version;
};

// Allocated once and never deleted, so the mutex outlives static destruction and a thread still
// running at process exit can lock it.
VersionSetting& setting() {
    static auto* s = new VersionSetting;
    return *s;
}

std::optional<WindowsVersion> version_from_environment() {
    const char* text = getenv("VELMORA_WINVER");
    unsigned major = 0, minor = 0;
    char extra = 0;
    // The trailing %c catches leftover text, so the count must be exactly 2: "6.1" converts two
    // items, "10" one and "6.1x" three, and the last two are rejected.
    if (!text || sscanf(text, "%u.%u%c", &major, &minor, &extra) != 2)
        return std::nullopt;
    return WindowsVersion{major, minor};
}

// The release build of each version this system knows; others report 0.
DWORD build_number(WindowsVersion v) {
    struct Known {
        DWORD major, minor, build;
    };
    static const Known known[] = {{5, 1, 2600}, {5, 2, 3790}, {6, 0, 6002},  {6, 1, 7601},
                                  {6, 2, 9200}, {6, 3, 9600}, {10, 0, 19045}};
    for (const auto& k : known)
        if (k.major == v.major && k.minor == v.minor)
            return k.build;
    return 0;
}

// GetVersionEx on either structure, plain or extended, narrow or wide.
template <class Info, class InfoEx> BOOL get_version(Info* info) {
    // A null pointer is treated as size 0, which matches neither structure, so it fails below
    // without being dereferenced.
    DWORD size = info ? info->dwOSVersionInfoSize : 0;
    if (size != sizeof(Info) && size != sizeof(InfoEx)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Clears up to the size the caller declared but keeps the size field itself. Fields not filled
    // in below, such as the service pack string, therefore read as zero.
    memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    WindowsVersion v = windows_version();
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = build_number(v);
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // The product type lies beyond the end of the plain structure, so it is written only when the
    // caller declared the extended size.
    if (size == sizeof(InfoEx))
        reinterpret_cast<InfoEx*>(info)->wProductType = VER_NT_WORKSTATION;
    return TRUE;
}

} // namespace

// Passing nullopt drops the setting, and windows_version goes back to the environment and then the
// default.
void set_windows_version(std::optional<WindowsVersion> version) {
    auto& s = setting();
    std::lock_guard lock(s.lock);
    s.version = version;
}

WindowsVersion windows_version() {
    {
        auto& s = setting();
        std::lock_guard lock(s.lock);
        if (s.version)
            return *s.version;
    }
    // Reached with the lock already released. The variable is parsed again on each such call, so a
    // later change to it is seen.
    return version_from_environment().value_or(kDefaultVersion);
}

} // namespace velm::win32

using namespace velm::win32;

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
    return get_version<OSVERSIONINFOW, OSVERSIONINFOEXW>(lpVersionInformation);
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
    return get_version<OSVERSIONINFOA, OSVERSIONINFOEXA>(lpVersionInformation);
}

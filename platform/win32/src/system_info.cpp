// Processor, page and memory figures, the computer name and the error mode.
#include "system_internal.h"

#include "velm/win32/text.h"

#include "handleapi.h"
#include "sysinfoapi.h"
#include "winbase.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

// The user address space of a 64-bit Windows process.
constexpr uintptr_t kMinimumAddress = 0x10000;
// The last usable address itself, hence the + 1 where GlobalMemoryStatusEx works out the size of
// the range.
constexpr uintptr_t kMaximumAddress = 0x7FFFFFFEFFFF;
constexpr DWORD kAllocationGranularity = 0x10000;

WORD architecture() {
#if defined(__x86_64__)
    return PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__aarch64__)
    return PROCESSOR_ARCHITECTURE_ARM64;
#else
    return PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
}

// Bytes of the process's address space in use (VmSize of /proc/self/status).
DWORDLONG address_space_in_use() {
    FILE* f = fopen("/proc/self/status", "re");
    if (!f)
        return 0;
    char line[256];
    unsigned long long kib = 0;
    // Lines for other fields fail on the literal text and leave kib at 0, which is also the result
    // if the field is absent.
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmSize: %llu kB", &kib) == 1)
            break;
    fclose(f);
    return kib * 1024;
}

DWORDLONG available_physical(const struct sysinfo& si) {
    // Without a MemAvailable line, the free memory from sysinfo stands in. It is the lower figure
    // as a rule, since it leaves out cache that could be reclaimed.
    return velm::win32::meminfo_bytes("MemAvailable").value_or(DWORDLONG(si.freeram) * si.mem_unit);
}

std::atomic<UINT> g_error_mode{0};

} // namespace

namespace velm::win32 {

// An unreadable file or an absent field gives nullopt, which keeps it distinct from a field whose
// value is 0.
std::optional<unsigned long long> meminfo_bytes(std::string_view field) {
    FILE* f = fopen("/proc/meminfo", "re");
    if (!f)
        return std::nullopt;
    std::optional<unsigned long long> bytes;
    char line[256], name[64];
    unsigned long long kib = 0;
    // The width 63 leaves room for the terminator in name. The whole text before the colon must
    // match, so "Mem" does not find "MemTotal". A value of 2 becomes 2048 bytes.
    while (!bytes && fgets(line, sizeof line, f))
        if (sscanf(line, "%63[^:]: %llu", name, &kib) == 2 && field == name)
            bytes = kib * 1024;
    fclose(f);
    return bytes;
}

} // namespace velm::win32

void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
    if (!lpSystemInfo)
        return;
    *lpSystemInfo = SYSTEM_INFO{};
    // sysconf returns -1 on failure; at least 1 keeps the shift for the processor mask valid.
    long processors = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    lpSystemInfo->wProcessorArchitecture = architecture();
    lpSystemInfo->dwPageSize = DWORD(sysconf(_SC_PAGESIZE));
    lpSystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(kMinimumAddress);
    lpSystemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(kMaximumAddress);
    lpSystemInfo->dwNumberOfProcessors = DWORD(processors);
    // One low bit for each processor, so 4 give 0xF. From 64 up the mask is all ones, because
    // shifting a 64-bit value by 64 is undefined.
    lpSystemInfo->dwActiveProcessorMask =
        processors >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << processors) - 1;
    lpSystemInfo->dwAllocationGranularity = kAllocationGranularity;
}

BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
    struct sysinfo si {};
    // The caller must fill in dwLength before the call. The null test comes first because the
    // length test reads the buffer.
    if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX) || sysinfo(&si) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORDLONG total = DWORDLONG(si.totalram) * si.mem_unit;
    DWORDLONG avail = available_physical(si);
    DWORDLONG total_virtual = kMaximumAddress + 1 - kMinimumAddress;
    // Capped so that the unsigned subtraction for ullAvailVirtual cannot wrap.
    DWORDLONG used_virtual = std::min(address_space_in_use(), total_virtual);
    // With 8 GiB in all and 2 GiB available, 100 - 25 gives a load of 75.
    lpBuffer->dwMemoryLoad = total ? DWORD(100 - avail * 100 / total) : 0;
    lpBuffer->ullTotalPhys = total;
    lpBuffer->ullAvailPhys = avail;
    // The page file figures cover physical memory plus swap, not swap alone.
    lpBuffer->ullTotalPageFile = total + DWORDLONG(si.totalswap) * si.mem_unit;
    lpBuffer->ullAvailPageFile = avail + DWORDLONG(si.freeswap) * si.mem_unit;
    lpBuffer->ullTotalVirtual = total_virtual;
    lpBuffer->ullAvailVirtual = total_virtual - used_virtual;
    lpBuffer->ullAvailExtendedVirtual = 0;
    return TRUE;
}

// The host name up to its first dot, upper case, at most MAX_COMPUTERNAME_LENGTH characters.
BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
    if (!nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[256] = {};
    // The last byte is kept out of reach and stays zero, so a cut-off name is still terminated.
    gethostname(host, sizeof host - 1);
    std::string_view host_name(host);
    // Without a dot, find returns npos and the length limit decides; "build.lan" becomes "BUILD".
    std::string name(
        host_name.substr(0, std::min(host_name.find('.'), size_t(MAX_COMPUTERNAME_LENGTH))));
    for (auto& c : name)
        c = char(toupper(static_cast<unsigned char>(c)));
    std::u16string wide = velm::win32::to_utf16(name);
    // On failure *nSize gets the size with the terminator, on success the length without it: for
    // "BUILD", 5 fails and reports 6, while 6 succeeds and reports 5.
    if (!lpBuffer || *nSize <= wide.size()) {
        *nSize = DWORD(wide.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::copy(wide.begin(), wide.end(), lpBuffer);
    lpBuffer[wide.size()] = 0;
    *nSize = DWORD(wide.size());
    return TRUE;
}

UINT WINAPI SetErrorMode(UINT uMode) {
    // The swap is atomic, so each caller gets exactly the mode that its own replaced.
    return g_error_mode.exchange(uMode);
}

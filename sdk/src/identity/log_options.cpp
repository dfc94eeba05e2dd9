/*
 * Reads the log options from the registry of the user the calling thread runs as. The options
 * start out with their defaults, and each value is replaced only after a successful, correctly
 * typed read, so a missing key or a bad value never prevents a usable result. Failures go to the
 * debugger because the log is not configured yet.
 */
#include "log_options.h"

#include <algorithm>

namespace orvsdi {
namespace {

constexpr WCHAR kKey[] = u"Software\\Bramel\\ORVSDI\\SDK\\Log";
constexpr DWORD kLogDirBytes = 520;

struct KeyHandle {
    HKEY key = nullptr;
    ~KeyHandle() {
        if (key)
            RegCloseKey(key);
    }
};

void debug_failure(const char* format, LSTATUS error) {
    char text[256];
    sprintf_s(text, format, static_cast<int>(error));
    OutputDebugStringA(text);
}

void read_dword(HKEY key, const WCHAR* name, DWORD& value) {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof(data);
    // The query writes to a local, so a failed or mistyped read leaves the caller's default
    // untouched.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof(data))
        value = data;
}

// A longer value than the buffer is ignored; the text ends within the bytes returned.
void read_log_dir(HKEY key, LogOptions& options) {
    // 520 bytes hold 260 wide characters.
    WCHAR buffer[kLogDirBytes / sizeof(WCHAR)] = {};
    DWORD type = 0;
    DWORD size = kLogDirBytes;
    if (RegQueryValueExW(key, u"LogDir", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return;
    // The registry does not guarantee a terminator, so the search is bounded by the returned size
    // and falls back to its end.
    const size_t chars = std::min<size_t>(size, kLogDirBytes) / sizeof(WCHAR);
    options.log_dir.assign(buffer, std::find(buffer, buffer + chars, u'\0'));
    options.has_log_dir = true;
}

} // namespace

LogOptions read_log_options() {
    LogOptions options;
    OutputDebugStringA("Open registry key\n");
    HKEY hive = nullptr;
    LSTATUS error = RegOpenCurrentUser(KEY_READ, &hive);
    if (error != ERROR_SUCCESS) {
        debug_failure("RegOpenCurrentUser failed (%d)\n", error);
        return options;
    }
    KeyHandle key;
    error = RegOpenKeyExW(hive, kKey, 0, KEY_READ, &key.key);
    // The subkey handle stays valid without the hive handle, which is closed here for both
    // outcomes.
    RegCloseKey(hive);
    if (error != ERROR_SUCCESS) {
        // Keeps the destructor from closing a key that was never opened.
        key.key = nullptr;
        debug_failure("RegOpenKeyEx(\"\\Software\\Bramel\\ORVSDI\\SDK\\Log\") failed (%d)\n",
                      error);
        return options;
    }
    read_dword(key.key, u"SysOutDetail", options.sys_detail);
    read_dword(key.key, u"FileOutDetail", options.file_detail);
    read_dword(key.key, u"IdeOutDetail", options.ide_detail);
    read_dword(key.key, u"SysSeverityThrsh", options.sys_threshold);
    read_dword(key.key, u"FileSeverityThrsh", options.file_threshold);
    read_dword(key.key, u"IdeSeverityThrsh", options.ide_threshold);
    read_log_dir(key.key, options);
    return options;
}

} // namespace orvsdi

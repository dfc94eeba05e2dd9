/*
 * Moves the driver's log settings between the registry and a DriverLogValues, walking
 * kDriverLogValueNames in both directions. Each value opens and closes the key by itself, so one
 * failure does not stop the others: a failed read leaves the default, a failed write adds the name
 * to the returned list.
 */
#include "driver_parameters.h"

namespace {

class ParametersKey {
public:
    // Writing creates a missing key; reading does not, so showing the settings leaves the registry
    // as it was.
    explicit ParametersKey(bool create) {
        const LSTATUS status =
            create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriverParametersKey, 0, nullptr, 0,
                                     KEY_WRITE, nullptr, &key_, nullptr)
                   : RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverParametersKey, 0, KEY_READ, &key_);
        if (status != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~ParametersKey() {
        if (key_)
            RegCloseKey(key_);
    }
    ParametersKey(const ParametersKey&) = delete;
    ParametersKey& operator=(const ParametersKey&) = delete;

    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

void read_dword(const WCHAR* name, DWORD& value) {
    ParametersKey key(false);
    if (!key.get())
        return;
    // The query goes into a local so that a failure cannot touch the caller's default. Data over 4
    // bytes fails with ERROR_MORE_DATA, shorter data fails the size test.
    DWORD data = 0;
    DWORD size = sizeof(data);
    if (RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data),
                         &size) != ERROR_SUCCESS ||
        size != sizeof(data))
        return;
    value = data;
}

bool write_dword(const WCHAR* name, DWORD value) {
    ParametersKey key(true);
    return key.get() &&
           RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value)) == ERROR_SUCCESS;
}

} // namespace

DriverLogValues read_driver_log_values() {
    DriverLogValues values;
    for (const auto& value : kDriverLogValueNames)
        read_dword(value.name, values.*value.field);
    return values;
}

std::vector<const WCHAR*> write_driver_log_values(const DriverLogValues& values) {
    std::vector<const WCHAR*> failed;
    for (const auto& value : kDriverLogValueNames)
        if (!write_dword(value.name, values.*value.field))
            failed.push_back(value.name);
    return failed;
}

// Registered adaptors, kept in the registry for the user.
#include "toolbox.h"

#include "velm/win32/text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace velm::imaqhost {
namespace {

// Closes a key at scope end.
struct Key {
    // Starts null so that the destructor can tell a key that was never opened. Its address is
    // handed to the registry calls, which fill it in.
    HKEY handle = nullptr;
    ~Key() {
        if (handle)
            RegCloseKey(handle);
    }
};

} // namespace

std::string adaptor_name(const std::string& path) {
    // stem() drops the directory and the last extension only: "/opt/My.Adaptor.dll" becomes
    // "my.adaptor".
    std::string name = std::filesystem::path(path).stem().string();
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

bool register_adaptor(const std::string& path, std::string& error) {
    std::error_code ec;
    // The absolute path is what gets stored, so a later run from another directory still finds the
    // module.
    const std::filesystem::path file = std::filesystem::absolute(path, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        error = "no adaptor module at " + path;
        return false;
    }
    Key key;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kAdaptorsKey, 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &key.handle, nullptr);
    const std::u16string name = win32::to_utf16(adaptor_name(file.string()));
    const std::u16string value = win32::to_utf16(file.string());
    // The size is in bytes and includes the terminator: a path of 10 characters is stored as 22
    // bytes. Modules with the same base name share one value, so registering the second replaces
    // the first.
    if (status == ERROR_SUCCESS)
        status = RegSetValueExW(key.handle, name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(value.c_str()),
                                DWORD((value.size() + 1) * sizeof(WCHAR)));
    if (status != ERROR_SUCCESS) {
        error = "the registry refused the adaptor (error " + std::to_string(status) + ")";
        return false;
    }
    return true;
}

std::vector<RegisteredAdaptor> registered_adaptors() {
    std::vector<RegisteredAdaptor> adaptors;
    Key key;
    // A key that cannot be opened, as before the first registration, reads as an empty list.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kAdaptorsKey, 0, KEY_QUERY_VALUE, &key.handle) !=
        ERROR_SUCCESS)
        return adaptors;
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        // Both sizes are in and out parameters, one in characters and one in bytes, so they are
        // set afresh for each value.
        DWORD name_chars = 256, type = 0;
        WCHAR path[4096];
        // One WCHAR is held back so that the terminator written below fits even when the data
        // fills the rest.
        DWORD path_bytes = sizeof(path) - sizeof(WCHAR);
        const LSTATUS status = RegEnumValueW(key.handle, index, name, &name_chars, nullptr, &type,
                                             reinterpret_cast<BYTE*>(path), &path_bytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_SZ)
            continue;
        // Registry strings may be stored without a terminator. Data of 44 bytes puts this one at
        // index 22.
        path[path_bytes / sizeof(WCHAR)] = 0;
        adaptors.push_back({win32::to_utf8(name), win32::to_utf8(path)});
    }
    return adaptors;
}

} // namespace velm::imaqhost

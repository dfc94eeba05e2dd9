// The registry store: one SQLite database in VELMORA_HOME shared by every process. The Reg*
// functions, the kernel layer's Zw*/Rtl* registry functions and velmreg all work on it through
// this API. Every function returns a Win32 error code (ERROR_SUCCESS on success).
#pragma once

#include "velm_basetypes.h"
#include "winreg.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velm::win32::registry {

// A key of the store. Ids are never reused: an id whose key was deleted gives
// ERROR_KEY_DELETED instead of naming another key.
using KeyId = int64_t;

struct Value {
    std::u16string name; // as stored (case preserved); empty for the default value
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct KeyInfo {
    DWORD subkeys = 0;
    DWORD max_subkey_len = 0; // characters, without terminator
    DWORD values = 0;
    DWORD max_value_name_len = 0; // characters, without terminator
    DWORD max_value_len = 0;      // bytes
    FILETIME last_write{};
};

// How deep a key may lie below its hive's root key, as on Windows: creating a deeper key fails
// with ERROR_FILENAME_EXCED_RANGE, and so does reading a tree that holds one.
inline constexpr size_t kMaxKeyDepth = 512;

// Full paths start with a hive: "HKEY_LOCAL_MACHINE\SYSTEM\...", "HKLM\...", "HKCU", "HKCR",
// "HKU", or the kernel's "\Registry\Machine\..." and "\Registry\User\...". HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes. Names compare case-insensitively.
VELM_API LONG open_key(std::u16string_view full_path, KeyId* key);
VELM_API LONG create_key(std::u16string_view full_path, KeyId* key, bool* created = nullptr);

// Relative paths below an open key; empty components are skipped, so "" names the key itself.
VELM_API LONG open_subkey(KeyId parent, std::u16string_view subkey, KeyId* key);
VELM_API LONG create_subkey(KeyId parent, std::u16string_view subkey, KeyId* key,
                            bool* created = nullptr);

VELM_API LONG query_value(KeyId key, std::u16string_view name, Value* value);
VELM_API LONG set_value(KeyId key, std::u16string_view name, DWORD type, const void* data,
                        size_t size);
VELM_API LONG delete_value(KeyId key, std::u16string_view name);

// Deletes the key itself: ERROR_ACCESS_DENIED when it has subkeys or is a hive.
VELM_API LONG delete_key(KeyId key);
// Deletes every subkey and value of the key, and the key itself when asked.
VELM_API LONG delete_tree(KeyId key, bool including_key);

// Subkeys in case-insensitive name order, values in the order they were created;
// ERROR_NO_MORE_ITEMS past the end.
VELM_API LONG enum_subkey(KeyId key, DWORD index, std::u16string* name,
                          FILETIME* last_write = nullptr);
VELM_API LONG enum_value(KeyId key, DWORD index, Value* value);
VELM_API LONG query_info(KeyId key, KeyInfo* info);

// "HKEY_LOCAL_MACHINE\SYSTEM\..." with the stored case of every name.
VELM_API LONG key_path(KeyId key, std::u16string* path);

// A key's full path and its values, as read_tree gives them.
struct KeyValues {
    std::u16string path;
    std::vector<Value> values;
};

// The key and all its subkeys (each before its subkeys, subkeys in enum_subkey order) with their
// values, read in one transaction: a consistent picture while other processes write. A key deeper
// than kMaxKeyDepth (which only a database written by other means can hold) fails the read with
// ERROR_FILENAME_EXCED_RANGE.
VELM_API LONG read_tree(KeyId key, std::vector<KeyValues>* tree);

// The key an HKEY names (a predefined hive or a handle from RegOpenKeyEx/RegCreateKeyEx);
// ERROR_INVALID_HANDLE for anything else.
VELM_API LONG key_of(HKEY hkey, KeyId* key);

// Closes this process's connection; the next call opens VELMORA_HOME/registry.db again.
VELM_API void reset_store();

} // namespace velm::win32::registry

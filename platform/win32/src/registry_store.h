// Internal parts of the registry store shared by its API files.
#pragma once

#include "velm/win32/registry.h"

#include "registry_names.h"

namespace velm::win32::registry::detail {

// The key at the root of a hive (HKEY_CLASSES_ROOT's is created when missing).
LONG hive_key(Hive hive, KeyId* key);

// Adds an HKEY for an open key; handle values are never reused.
HKEY insert_hkey(KeyId key);
// Removes an HKEY made by insert_hkey; false for any other value.
bool remove_hkey(HKEY hkey);

} // namespace velm::win32::registry::detail

namespace velm::win32::registry::detail {

// Copies value data the RegQueryValueEx way: *size gets the needed size; ERROR_MORE_DATA when
// the buffer is too short; no copy when data is null (a size query).
LONG copy_data(const std::vector<BYTE>& value, LPBYTE data, LPDWORD size);

// Copies a name with its terminator; *chars gets its length without the terminator.
// ERROR_MORE_DATA when it does not fit.
LONG copy_name(std::u16string_view name, LPWSTR buffer, LPDWORD chars);

// Opens the key at hkey\subkey (subkey may be null) for a call that needs a key id.
LONG open_relative(HKEY hkey, LPCWSTR subkey, KeyId* key);

} // namespace velm::win32::registry::detail

// Key and value names: case folding, path components and hive names.
#pragma once

#include "velm_basetypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace velm::win32::registry::detail {

// The upper-case form, UTF-16 big-endian, so that byte order is code-unit order.
std::string fold_key(std::u16string_view name);

// Splits on backslashes, skipping empty components.
std::vector<std::u16string_view> split_path(std::u16string_view path);

enum class Hive { LocalMachine, CurrentUser, Users, ClassesRoot };

// The stored root name of a hive ("HKEY_LOCAL_MACHINE"; HKEY_CLASSES_ROOT is stored below it).
std::u16string_view hive_root_name(Hive hive);

// Recognises the hive at the start of a full path and returns the rest; false when unknown.
bool parse_hive(std::u16string_view full_path, Hive* hive, std::u16string_view* rest);

} // namespace velm::win32::registry::detail

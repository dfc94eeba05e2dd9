// Windows attributes, sizes and times of host files.
#pragma once

#include "fileapi.h"

#include <sys/stat.h>

#include <filesystem>

namespace velm::win32 {

// DIRECTORY, READONLY (no owner write permission) or NORMAL.
DWORD attributes_of(const struct stat& st);
WIN32_FILE_ATTRIBUTE_DATA attribute_data_of(const struct stat& st);

// The host path of a file-function argument; false with ERROR_PATH_NOT_FOUND set for a null
// or empty name.
bool host_of(LPCWSTR name, std::filesystem::path* host);

// host_of and stat (lstat when links are not followed); false with the last error set.
bool stat_of(LPCWSTR name, std::filesystem::path* host, struct stat* st, bool follow_links);

} // namespace velm::win32

// Opening host files with Windows access rights, share modes and creation dispositions.
#pragma once

#include "file_object.h"
#include "winerror.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>

namespace velm::win32 {

struct OpenResult {
    std::shared_ptr<FileObject> file; // null on failure
    DWORD error = ERROR_SUCCESS;
    bool existed = false; // the file was there before the open
};

OpenResult open_file(const std::filesystem::path& host, DWORD access, DWORD share,
                     DWORD disposition, DWORD flags_and_attributes);

inline FileIdentity identity_of(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

} // namespace velm::win32

// Share modes between the handles of this process that have the same file open.
#pragma once

#include "velm_basetypes.h"

#include <sys/types.h>

#include <cstdint>

namespace velm::win32 {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// One open of a file in the share table; releases its entry when destroyed.
class ShareTicket {
public:
    ShareTicket() = default;
    ~ShareTicket() { release(); }
    ShareTicket(ShareTicket&& other) noexcept;
    ShareTicket& operator=(ShareTicket&& other) noexcept;
    ShareTicket(const ShareTicket&) = delete;
    ShareTicket& operator=(const ShareTicket&) = delete;

    void release();

private:
    friend DWORD share_acquire(FileIdentity, DWORD, DWORD, ShareTicket*);
    FileIdentity id_{};
    uint64_t serial_ = 0;
};

// Records an open with its access rights and share mode; ERROR_SHARING_VIOLATION when it
// conflicts with an open already recorded. Opens without read, write or delete access are not
// checked.
DWORD share_acquire(FileIdentity id, DWORD access, DWORD share, ShareTicket* ticket);

// Whether an open with this access and share mode would be allowed now (delete, move, copy).
bool share_allows(FileIdentity id, DWORD access, DWORD share);

} // namespace velm::win32

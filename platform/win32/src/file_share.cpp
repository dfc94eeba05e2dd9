/*
 * Keeps a process-wide table of open files, keyed by device and inode, and decides whether a new
 * open agrees with those already recorded. share_acquire adds an entry and ties it to a ticket by
 * serial number; releasing or destroying the ticket removes it. One mutex guards the table, and
 * share_allows asks the same question without recording anything.
 */
#include "file_share.h"

#include "fileapi.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace velm::win32 {
namespace {

constexpr DWORD kRead = 1, kWrite = 2, kDelete = 4;

DWORD rights(DWORD access) {
    DWORD r = 0;
    if (access & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | FILE_READ_DATA | FILE_EXECUTE))
        r |= kRead;
    // Appending counts as writing, so an append-only open conflicts with opens that do not share
    // write.
    if (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))
        r |= kWrite;
    if (access & (DELETE | GENERIC_ALL))
        r |= kDelete;
    return r;
}

DWORD shared(DWORD share) {
    return (share & FILE_SHARE_READ ? kRead : 0) | (share & FILE_SHARE_WRITE ? kWrite : 0) |
           (share & FILE_SHARE_DELETE ? kDelete : 0);
}

struct Open {
    uint64_t serial;
    DWORD rights;
    DWORD shared;
};

using Key = std::pair<dev_t, ino_t>;

struct Table {
    std::mutex lock;
    std::map<Key, std::vector<Open>> files;
    uint64_t next_serial = 1;
};

Table& table() {
    static auto* t = new Table; // outlives static destructors that still close files
    return *t;
}

// The test runs both ways: each side must share what the other uses. If a recorded open reads and
// shares read (1, 1), a writer (2) fails because 2 & ~1 is not 0.
bool compatible(const std::vector<Open>& opens, DWORD r, DWORD s) {
    for (const auto& o : opens)
        if ((r & ~o.shared) || (o.rights & ~s))
            return false;
    return true;
}

} // namespace

ShareTicket::ShareTicket(ShareTicket&& other) noexcept
    : id_(other.id_), serial_(std::exchange(other.serial_, 0)) {}

ShareTicket& ShareTicket::operator=(ShareTicket&& other) noexcept {
    if (this != &other) {
        release();
        id_ = other.id_;
        serial_ = std::exchange(other.serial_, 0);
    }
    return *this;
}

void ShareTicket::release() {
    // Serial 0 marks an empty ticket; numbering starts at 1, so releasing twice does no harm.
    if (!serial_)
        return;
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.files.find({id_.device, id_.inode});
    if (it != t.files.end()) {
        std::erase_if(it->second, [&](const Open& o) { return o.serial == serial_; });
        if (it->second.empty())
            t.files.erase(it);
    }
    serial_ = 0;
}

DWORD share_acquire(FileIdentity id, DWORD access, DWORD share, ShareTicket* ticket) {
    DWORD r = rights(access);
    if (!r)
        return ERROR_SUCCESS;
    // Must come before the lock is taken, since release locks the same non-recursive mutex.
    ticket->release();
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto& opens = t.files[{id.device, id.inode}];
    if (!compatible(opens, r, shared(share))) {
        // The lookup above inserts an empty list for an unknown file; it must not stay behind
        // after a refusal.
        if (opens.empty())
            t.files.erase({id.device, id.inode});
        return ERROR_SHARING_VIOLATION;
    }
    ticket->id_ = id;
    ticket->serial_ = t.next_serial++;
    opens.push_back({ticket->serial_, r, shared(share)});
    return ERROR_SUCCESS;
}

bool share_allows(FileIdentity id, DWORD access, DWORD share) {
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.files.find({id.device, id.inode});
    return it == t.files.end() || compatible(it->second, rights(access), shared(share));
}

} // namespace velm::win32

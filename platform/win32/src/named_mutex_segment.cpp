/*
 * Keeps each named mutex in a file that the processes using it map as shared memory, together with
 * a list of those processes. Opening either builds a finished block and links it to its name, or
 * maps the existing file and joins its user list; a block found dead, or left without live users,
 * is dropped and the search may start again. The meta mutex guards the list and the dead flag, so
 * joining a block and removing its name cannot interleave. Leaving takes the process off the list
 * and unlinks the name when no live user remains.
 */
#include "named_mutex_segment.h"

#include "winerror.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm::win32 {

// Part of the shared layout: changing it changes sizeof(MutexBlock), and open_block refuses files
// smaller than that.
constexpr int kMaxUsers = 64;

struct MutexUser {
    pid_t pid;
    // Counts this process's open segments on the block; the slot is freed when it reaches 0.
    uint32_t mappings;
};

// A new block relies on the zero fill from ftruncate: not dead, not abandoned, and each slot free,
// as pid 0 marks a free slot.
struct MutexBlock {
    pthread_mutex_t meta;  // guards dead and users
    pthread_mutex_t mutex; // the named mutex itself
    uint32_t dead;         // the name has been removed: openers start again
    uint32_t abandoned;    // guarded by mutex
    MutexUser users[kMaxUsers];
};

namespace {

constexpr int kOpenAttempts = 100;

void lock_robust(pthread_mutex_t* m) {
    // EOWNERDEAD still grants the lock, but unlocking without marking the mutex consistent would
    // make it unusable for good.
    if (pthread_mutex_lock(m) == EOWNERDEAD)
        pthread_mutex_consistent(m); // a process died while updating the user list
}

bool init_robust(pthread_mutex_t* m) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Shared, because the mutex lies in a mapped file; robust, so that the next locker learns of
    // an owner's death instead of waiting for ever; error-checking, so that relocking by the owner
    // fails instead of hanging.
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    int rc = pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
    return rc == 0;
}

bool alive(pid_t pid) {
    // Signal 0 only tests for existence. EPERM means that the process exists under another user,
    // so only ESRCH counts as ended.
    return kill(pid, 0) == 0 || errno != ESRCH;
}

// The user-list helpers run with meta held.
void prune_dead_users(MutexBlock& b) {
    for (auto& user : b.users)
        if (user.pid != 0 && !alive(user.pid))
            user = {};
}

bool has_users(const MutexBlock& b) {
    for (const auto& user : b.users)
        if (user.pid != 0)
            return true;
    return false;
}

void add_user(MutexBlock& b, pid_t pid) {
    MutexUser* free_slot = nullptr;
    for (auto& user : b.users) {
        if (user.pid == pid) {
            ++user.mappings;
            return;
        }
        // The search goes on after a free slot turns up, because the pid may sit further on and
        // must not get a second slot.
        if (user.pid == 0 && !free_slot)
            free_slot = &user;
    }
    if (free_slot)
        *free_slot = {pid, 1};
}

void remove_user(MutexBlock& b, pid_t pid) {
    for (auto& user : b.users)
        if (user.pid == pid && --user.mappings == 0)
            user = {};
}

DWORD error_from_errno(int e) {
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
    case ENOSPC:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

MutexBlock* map_block(int fd) {
    void* p = mmap(nullptr, sizeof(MutexBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<MutexBlock*>(p);
}

std::string private_name(const std::string& path) {
    // The ids separate processes and threads, the counter separates calls. remove_stale recognises
    // these files by ".new.".
    static std::atomic<unsigned> counter{0};
    return path + ".new." + std::to_string(getpid()) + "." + std::to_string(gettid()) + "." +
           std::to_string(counter.fetch_add(1));
}

// Builds a block under a private name and links it into place, so that no opener ever sees a
// block half made. nullptr with `err` (EEXIST when the name is taken).
MutexBlock* create_block(const std::string& path, bool initial_owner, int& err) {
    std::string temp = private_name(path);
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        err = errno;
        return nullptr;
    }
    MutexBlock* b = ftruncate(fd, sizeof(MutexBlock)) == 0 ? map_block(fd) : nullptr;
    // Saved before close can overwrite errno. The mapping stays valid without the descriptor.
    err = errno;
    close(fd);
    if (!b || !init_robust(&b->meta) || !init_robust(&b->mutex)) {
        if (b)
            munmap(b, sizeof(MutexBlock));
        unlink(temp.c_str());
        return nullptr;
    }
    // The user entry and the initial ownership must be in place before link publishes the name:
    // otherwise another process could find no users and drop the block as stale, or lock the mutex
    // first.
    add_user(*b, getpid());
    if (initial_owner)
        pthread_mutex_lock(&b->mutex);
    // Unlike rename, link fails with EEXIST when the name is taken, so it never replaces another
    // process's block.
    int rc = link(temp.c_str(), path.c_str());
    err = errno;
    unlink(temp.c_str());
    if (rc == 0)
        return b;
    if (initial_owner)
        pthread_mutex_unlock(&b->mutex);
    munmap(b, sizeof(MutexBlock));
    return nullptr;
}

MutexBlock* open_block(const std::string& path, int& err) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return nullptr;
    }
    struct stat st {};
    MutexBlock* b = nullptr;
    // Touching mapped pages past the end of the file would raise SIGBUS, so a shorter file is
    // refused with EINVAL.
    if (fstat(fd, &st) == 0 && st.st_size >= off_t(sizeof(MutexBlock)))
        b = map_block(fd);
    err = b ? 0 : EINVAL;
    close(fd);
    return b;
}

// With meta held: removes the name when no live process uses the block any more.
bool remove_if_unused(MutexBlock& b, const std::string& path) {
    prune_dead_users(b);
    if (has_users(b))
        return false;
    // Processes that mapped the file before the unlink can still lock meta; the flag makes them
    // look up the name again.
    b.dead = 1;
    unlink(path.c_str());
    return true;
}

enum class Joined { yes, gone, stale };

// Counts this process among the block's users, unless the block is being removed (gone) or
// every process that had it has ended (stale: the block is removed now).
Joined join(MutexBlock& b, const std::string& path) {
    lock_robust(&b.meta);
    Joined result = Joined::yes;
    // Tested first, because the path of a dead block may already name a newer one, which
    // remove_if_unused would unlink.
    if (b.dead)
        result = Joined::gone;
    else if (remove_if_unused(b, path))
        result = Joined::stale;
    else
        add_user(b, getpid());
    pthread_mutex_unlock(&b.meta);
    return result;
}

} // namespace

MutexSegment::MutexSegment(MutexBlock* block, std::string path)
    : block_(block), path_(std::move(path)), opener_(getpid()) {}

std::unique_ptr<MutexSegment> MutexSegment::open(const std::string& path, bool create,
                                                 bool initial_owner, bool& existed, DWORD& error) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        int err = 0;
        // Creating comes before opening, so that testing for the name and claiming it are one
        // atomic link.
        if (create) {
            if (MutexBlock* b = create_block(path, initial_owner, err)) {
                existed = false;
                return std::unique_ptr<MutexSegment>(new MutexSegment(b, path));
            }
            if (err != EEXIST) {
                error = error_from_errno(err);
                return nullptr;
            }
        }
        MutexBlock* b = open_block(path, err);
        if (!b) {
            if (err == ENOENT && create)
                continue; // removed in between: create it again
            error = error_from_errno(err);
            return nullptr;
        }
        Joined joined = join(*b, path);
        if (joined == Joined::yes) {
            existed = true;
            return std::unique_ptr<MutexSegment>(new MutexSegment(b, path));
        }
        munmap(b, sizeof(MutexBlock));
        // A stale block counts as missing: without create the search ends here, with create the
        // next round builds a new one. After gone both cases retry, as the name may have been made
        // anew.
        if (joined == Joined::stale && !create) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
    }
    error = ERROR_GEN_FAILURE;
    return nullptr;
}

void MutexSegment::remove_stale(const std::string& directory, const std::string& prefix) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
        std::string name = entry.path().filename().string();
        // Private names are skipped, as their blocks may still be under construction with mutexes
        // not yet initialised.
        if (!name.starts_with(prefix) || name.find(".new.") != name.npos)
            continue;
        int err = 0;
        MutexBlock* b = open_block(entry.path().string(), err);
        if (!b)
            continue;
        lock_robust(&b->meta);
        if (!b->dead)
            remove_if_unused(*b, entry.path().string());
        pthread_mutex_unlock(&b->meta);
        munmap(b, sizeof(MutexBlock));
    }
}

void MutexSegment::leave() {
    // A forked child inherits the segment but has no entry of its own; leaving there would take
    // away the parent's count.
    if (left_ || getpid() != opener_)
        return;
    left_ = true;
    lock_robust(&block_->meta);
    remove_user(*block_, opener_);
    remove_if_unused(*block_, path_);
    pthread_mutex_unlock(&block_->meta);
}

MutexSegment::~MutexSegment() {
    // Needs the mapping, so it comes before munmap.
    leave();
    munmap(block_, sizeof(MutexBlock));
}

pthread_mutex_t* MutexSegment::mutex() {
    return &block_->mutex;
}
uint32_t& MutexSegment::abandoned() {
    return block_->abandoned;
}

} // namespace velm::win32

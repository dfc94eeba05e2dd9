// The shared-memory block of one named mutex: a robust, process-shared pthread mutex, the
// "abandoned by an ending thread" flag, and the processes that have the name open. The last of
// those processes to let go removes the name, so that it is then missing, as on Windows.
#pragma once

#include "velm_basetypes.h"

#include <memory>
#include <pthread.h>
#include <string>
#include <sys/types.h>

namespace velm::win32 {

struct MutexBlock;

class MutexSegment {
public:
    // Opens the block at `path` (under /dev/shm). With `create` a missing block is created, and
    // locked by the calling thread when `initial_owner`; `existed` tells whether it was there.
    // nullptr with `error` set to a Win32 error on failure (ERROR_FILE_NOT_FOUND when missing).
    static std::unique_ptr<MutexSegment> open(const std::string& path, bool create,
                                              bool initial_owner, bool& existed, DWORD& error);
    // Removes the blocks in `directory` whose file names start with `prefix` and whose
    // processes have all ended (left behind by processes that were killed).
    static void remove_stale(const std::string& directory, const std::string& prefix);
    ~MutexSegment();
    // Stops counting this process among the block's users (at the latest on destruction); the
    // last user removes the name. The mapping stays usable.
    void leave();
    MutexSegment(const MutexSegment&) = delete;
    MutexSegment& operator=(const MutexSegment&) = delete;

    pthread_mutex_t* mutex();
    // Set by a thread of this machine that ended while owning the mutex; guarded by mutex().
    uint32_t& abandoned();
    // The process that opened the block (a forked child does not share its count).
    pid_t opener() const { return opener_; }

private:
    MutexSegment(MutexBlock* block, std::string path);

    MutexBlock* block_;
    std::string path_;
    pid_t opener_;
    bool left_ = false;
};

} // namespace velm::win32

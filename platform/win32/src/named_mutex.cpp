// Named mutexes. The lock itself lives in shared memory (named_mutex_segment); this process
// keeps which of its threads owns it and how often, so that recursion, ReleaseMutex by a
// non-owner and a thread's end behave as on Windows. A process that dies while owning it leaves
// the robust lock "owner died", which the next taker reports as WAIT_ABANDONED.
#include "named_mutex.h"

#include "named_mutex_segment.h"

#include "velm/win32/paths.h"
#include "velm/win32/threads.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#define VELM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELM_THREAD_SANITIZER 1
#endif
#endif

namespace velm::win32 {
namespace {

uint64_t fnv1a(std::string_view text) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string hex(uint64_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        out[size_t(i)] = digits[value & 0xF];
    return out;
}

constexpr const char* kSegmentDirectory = "/dev/shm";
constexpr const char* kSegmentPrefix = "velm-mutex-";

// Names are scoped by VELMORA_HOME, the machine this process belongs to.
std::string segment_path(const std::u16string& name) {
    return std::string(kSegmentDirectory) + "/" + kSegmentPrefix +
           hex(fnv1a(velmora_home().lexically_normal().string())) + "-" + hex(fnv1a(to_utf8(name)));
}

int lock_with_timeout(pthread_mutex_t* m, DWORD timeout_ms) {
    if (timeout_ms == 0)
        return pthread_mutex_trylock(m);
    if (timeout_ms == INFINITE)
        return pthread_mutex_lock(m);
#ifdef VELM_THREAD_SANITIZER
    // The thread sanitizer loses track of a timed lock that finds its owner dead: poll instead.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int rc;
    while ((rc = pthread_mutex_trylock(m)) == EBUSY && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return rc == EBUSY ? ETIMEDOUT : rc;
#else
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += long(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline);
#endif
}

class NamedMutex final : public Ownable {
public:
    explicit NamedMutex(std::unique_ptr<MutexSegment> segment) : segment_(std::move(segment)) {}

    pid_t opener() const { return segment_->opener(); }
    void leave() { segment_->leave(); }

    // The creating thread already holds the lock.
    void adopt(DWORD tid) {
        std::lock_guard lock(dispatcher_lock());
        took(tid, 0);
    }

    bool is_shared() const override { return true; }
    bool ready_for(DWORD tid) const override { return owned_by(tid); }

    Take try_take(DWORD tid) override {
        if (owned_by(tid)) {
            take_again();
            return Take::taken;
        }
        return took(tid, pthread_mutex_trylock(segment_->mutex()));
    }

    void untake(DWORD tid) override {
        if (levels() == 1 && last_abandoned_)
            segment_->abandoned() = 1; // the next taker is told again
        std::shared_ptr<Ownable> reference;
        give_back(tid, reference);
    }

    DWORD wait_alone(DWORD tid, DWORD timeout_ms) override {
        {
            std::lock_guard lock(dispatcher_lock());
            if (owned_by(tid)) {
                take_again();
                return WAIT_OBJECT_0;
            }
        }
        int rc = lock_with_timeout(segment_->mutex(), timeout_ms);
        std::lock_guard lock(dispatcher_lock());
        switch (took(tid, rc)) {
        case Take::taken:
            return WAIT_OBJECT_0;
        case Take::abandoned:
            return WAIT_ABANDONED_0;
        case Take::not_ready:
            break;
        }
        if (rc == EBUSY || rc == ETIMEDOUT)
            return WAIT_TIMEOUT;
        SetLastError(ERROR_GEN_FAILURE);
        return WAIT_FAILED;
    }

private:
    // With the dispatcher lock held, after a lock attempt that returned `rc`.
    Take took(DWORD tid, int rc) {
        if (rc == EOWNERDEAD)
            pthread_mutex_consistent(segment_->mutex());
        else if (rc != 0)
            return Take::not_ready;
        last_abandoned_ = rc == EOWNERDEAD || segment_->abandoned() != 0;
        segment_->abandoned() = 0;
        take_first(tid);
        return last_abandoned_ ? Take::abandoned : Take::taken;
    }

    void on_released() override { pthread_mutex_unlock(segment_->mutex()); }
    void on_abandoned() override {
        segment_->abandoned() = 1;
        pthread_mutex_unlock(segment_->mutex());
    }

    std::unique_ptr<MutexSegment> segment_;
    bool last_abandoned_ = false; // guarded by the dispatcher lock
};

struct Registry {
    std::mutex lock;
    std::map<std::u16string, std::weak_ptr<NamedMutex>> mutexes;
};

Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

// At a normal exit the process stops using its names even though its handles stay open.
void leave_all() {
    auto& r = registry();
    std::lock_guard lock(r.lock);
    for (auto& [name, entry] : r.mutexes)
        if (auto mutex = entry.lock(); mutex && mutex->opener() == getpid())
            mutex->leave();
}

// Once per process: clear what killed processes left behind, and leave at exit.
void prepare_segments() {
    static std::once_flag once;
    std::call_once(once, [] {
        MutexSegment::remove_stale(kSegmentDirectory, kSegmentPrefix);
        std::atexit(leave_all);
    });
}

} // namespace

std::shared_ptr<Ownable> open_named_mutex(const std::u16string& name, bool create,
                                          bool initial_owner, bool& existed) {
    auto& r = registry();
    std::lock_guard lock(r.lock);
    auto& entry = r.mutexes[name];
    if (auto mutex = entry.lock(); mutex && mutex->opener() == getpid()) {
        existed = true;
        return mutex;
    }
    prepare_segments();
    DWORD error = ERROR_SUCCESS;
    auto segment = MutexSegment::open(segment_path(name), create, initial_owner, existed, error);
    if (!segment) {
        r.mutexes.erase(name);
        SetLastError(error);
        return nullptr;
    }
    auto mutex = std::make_shared<NamedMutex>(std::move(segment));
    if (create && initial_owner && !existed)
        mutex->adopt(current_thread_id());
    entry = mutex;
    return mutex;
}

} // namespace velm::win32

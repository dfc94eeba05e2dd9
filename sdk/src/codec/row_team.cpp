#include "row_team.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <omp.h>
#include <thread>
#include <vector>

namespace orvsdi {

namespace {

int cores() {
    return std::max(1, omp_get_num_procs());
}

using Clock = std::chrono::steady_clock;

// How many helpers each thread that joins a call wakes, and how long a caller that has run out of
// pieces spins for the helpers' last ones before it sleeps (a sleeping caller is woken late on a
// busy machine, while a piece takes tens of microseconds).
constexpr int kWakesPerJoin = 3;
constexpr auto kFinishSpin = std::chrono::microseconds(200);
// Helpers that take less than this share of a call's pieces cost more to wake than they save.
constexpr uint32_t kHelpedShare = 8;
// How long calls run on the caller alone after a lost try of one helper: the first time, and at
// most (the time a lost try costs is then a small share of the time the calls take).
constexpr auto kFirstAlone = std::chrono::milliseconds(1);
constexpr auto kMaxAlone = std::chrono::milliseconds(128);

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

struct Job {
    RowPiece piece = nullptr;
    void* context = nullptr;
    int64_t rows = 0;
    int64_t chunk = 1;
    uint32_t pieces = 0;
    int workers = 1;
    uint32_t generation = 0;
};

// A helper's word: idle (asleep or about to be), taken (a waker is writing its job), armed (its
// job is ready), or stop.
enum State : uint32_t { kIdle, kTaken, kArmed, kStop };

// Helper threads sleep between calls, each on a word of its own, and never spin. A call wakes
// kWakesPerJoin helpers, and every helper that starts while pieces are still unclaimed wakes as
// many more: on an idle machine the whole team joins within a few wake-ups, while on a busy one
// helpers that start late find the rows taken and wake nobody. Pieces are claimed one at a time,
// the caller takes them too, and it never waits for a helper that has not begun a piece; it does
// wait for one that lost its core inside a piece, which makes the team wake fewer helpers.
//
// One call uses the team at a time; a call that finds it taken runs on its own thread. `next_`
// holds the job's generation (high half) and its next unclaimed piece (low half): a helper woken
// for an older job claims nothing from a newer one, and only a claimed piece touches the caller's
// context, which the caller keeps alive until `done_` counts every piece.
class RowTeam {
public:
    RowTeam() : helpers_(static_cast<size_t>(cores() - 1)), trusted_helpers_(cores() - 1) {
        for (size_t i = 0; i < helpers_.size(); ++i)
            helpers_[i].thread = std::thread([this, i] { serve(helpers_[i], int(i) + 1); });
    }
    ~RowTeam() {
        std::lock_guard busy(busy_);
        for (Helper& h : helpers_) {
            h.state.exchange(kStop, std::memory_order_acq_rel);
            h.state.notify_one();
        }
        for (Helper& h : helpers_)
            h.thread.join();
    }
    RowTeam(const RowTeam&) = delete;
    RowTeam& operator=(const RowTeam&) = delete;

    // False when another call holds the team, or when the machine's load leaves this call to
    // the caller alone.
    bool try_run(Job job) {
        std::unique_lock busy(busy_, std::try_to_lock);
        if (!busy)
            return false;
        if (Clock::now() < alone_until_)
            return false;
        job.generation = ++generation_;
        job.workers = std::min(job.workers, trusted_helpers_ + 1);
        done_.store(0, std::memory_order_relaxed);
        next_wake_.store(0, std::memory_order_relaxed);
        next_.store(uint64_t{job.generation} << 32, std::memory_order_release);
        wake_more(job);
        const uint32_t own = work(job, 0);
        const bool slept = wait_for_pieces(job.pieces);
        follow_load(slept || (job.pieces - own) * kHelpedShare < job.pieces);
        return true;
    }

private:
    struct alignas(64) Helper {
        std::atomic<uint32_t> state{kIdle};
        Job job; // written by a waker between taking and arming the helper
        std::thread thread;
    };

    void serve(Helper& self, int worker) {
        for (;;) {
            uint32_t s = self.state.load(std::memory_order_acquire);
            while (s == kIdle || s == kTaken) {
                self.state.wait(s, std::memory_order_acquire);
                s = self.state.load(std::memory_order_acquire);
            }
            if (s == kStop)
                return;
            const Job job = self.job;
            wake_more(job);
            work(job, worker);
            uint32_t armed = kArmed;
            if (!self.state.compare_exchange_strong(armed, kIdle, std::memory_order_acq_rel))
                return; // stopped
        }
    }

    bool pieces_left(const Job& job) const {
        const uint64_t claim = next_.load(std::memory_order_relaxed);
        return claim >> 32 == job.generation && static_cast<uint32_t>(claim) + 1 < job.pieces;
    }

    // Wakes up to kWakesPerJoin idle helpers of the job while it has pieces to spare. A helper
    // still busy with an older job is passed over: it will find nothing to claim in it.
    void wake_more(const Job& job) {
        for (int n = 0; n < kWakesPerJoin && pieces_left(job); ++n) {
            const int index = next_wake_.fetch_add(1, std::memory_order_relaxed);
            if (index + 1 >= job.workers)
                return;
            Helper& h = helpers_[static_cast<size_t>(index)];
            uint32_t idle = kIdle;
            if (!h.state.compare_exchange_strong(idle, kTaken, std::memory_order_acquire))
                continue;
            h.job = job;
            uint32_t taken = kTaken; // or stop, when the team is being destroyed
            if (h.state.compare_exchange_strong(taken, kArmed, std::memory_order_release))
                h.state.notify_one();
        }
    }

    // A call lost to its helpers when one kept the caller waiting past the spin (it lost its core
    // inside a piece) or when they took too few pieces to pay for their wake-ups: the next calls
    // wake half as many helpers, and one more after each call that gains. With none left, calls
    // run on the caller alone for a while, twice as long after each lost try of one helper.
    void follow_load(bool lost) {
        if (!lost) {
            alone_for_ = kFirstAlone;
            trusted_helpers_ = std::min(trusted_helpers_ + 1, static_cast<int>(helpers_.size()));
            return;
        }
        trusted_helpers_ /= 2;
        if (trusted_helpers_ > 0)
            return;
        alone_until_ = Clock::now() + alone_for_;
        alone_for_ =
            std::min(2 * alone_for_, std::chrono::duration_cast<Clock::duration>(kMaxAlone));
        trusted_helpers_ = 1;
    }

    // Runs pieces until none is left; returns how many this thread ran.
    uint32_t work(const Job& job, int worker) {
        for (uint32_t ran = 0;; ++ran) {
            uint64_t claim = next_.load(std::memory_order_acquire);
            do {
                if (claim >> 32 != job.generation || static_cast<uint32_t>(claim) >= job.pieces)
                    return ran;
            } while (!next_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel));
            const int64_t first = static_cast<int64_t>(static_cast<uint32_t>(claim)) * job.chunk;
            job.piece(job.context, first, std::min(job.rows, first + job.chunk), worker);
            if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == job.pieces)
                done_.notify_all();
        }
    }

    // Every piece is claimed by now; those still running on helpers end soon unless a helper
    // lost its core, so spin a little before sleeping. True when the caller had to sleep.
    bool wait_for_pieces(uint32_t pieces) {
        const auto spin_end = Clock::now() + kFinishSpin;
        uint32_t d = done_.load(std::memory_order_acquire);
        for (int i = 0; d != pieces; ++i) {
            if (i % 64 == 63 && Clock::now() > spin_end)
                break;
            cpu_relax();
            d = done_.load(std::memory_order_acquire);
        }
        const bool slept = d != pieces;
        for (; d != pieces; d = done_.load(std::memory_order_acquire))
            done_.wait(d, std::memory_order_acquire);
        return slept;
    }

    std::mutex busy_;
    std::vector<Helper> helpers_; // helper i is worker i + 1
    uint32_t generation_ = 0;
    // Held by `busy_`: how many helpers a call may wake, until when calls run alone, and how long
    // the next lost try of one helper sends them alone.
    int trusted_helpers_ = 0;
    Clock::time_point alone_until_{};
    Clock::duration alone_for_ = kFirstAlone;
    alignas(64) std::atomic<uint64_t> next_{0};
    alignas(64) std::atomic<uint32_t> done_{0};
    alignas(64) std::atomic<int> next_wake_{0};
};

RowTeam& team() {
    static RowTeam t;
    return t;
}

} // namespace

int row_workers() {
    return std::clamp(omp_get_max_threads(), 1, cores());
}

void run_rows(int64_t rows, int64_t chunk, int workers, RowPiece piece, void* context) {
    if (rows <= 0)
        return;
    chunk = std::max<int64_t>(chunk, 1);
    const int64_t pieces = (rows + chunk - 1) / chunk;
    if (workers > 1 && pieces > 1 && pieces <= UINT32_MAX &&
        team().try_run({piece, context, rows, chunk, static_cast<uint32_t>(pieces), workers}))
        return;
    piece(context, 0, rows, 0);
}

} // namespace orvsdi

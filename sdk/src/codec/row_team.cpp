#include "row_team.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <omp.h>
#include <thread>
#include <vector>

namespace orvsdi {

namespace {

int cores() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

struct Job {
    RowPiece piece = nullptr;
    void* context = nullptr;
    int64_t rows = 0;
    int64_t chunk = 1;
    uint32_t pieces = 0;
    int workers = 1;
};

// Helper threads sleep on a condition variable between calls and never spin. One call uses the
// team at a time; a call that finds it taken runs on its own thread.
//
// `next_` holds the job's generation (high half) and its next unclaimed piece (low half): a
// helper that read an older job claims nothing from a newer one, and only a claimed piece
// touches the caller's context, which the caller keeps alive until `done_` counts every piece.
class RowTeam {
public:
    RowTeam() {
        for (int i = 1; i < cores(); ++i)
            helpers_.push_back(std::make_unique<Helper>());
        for (int i = 1; i < cores(); ++i)
            helpers_[i - 1]->thread = std::thread([this, i] { serve(i); });
    }
    ~RowTeam() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        for (auto& h : helpers_)
            h->wake.notify_one();
        for (auto& h : helpers_)
            h->thread.join();
    }
    RowTeam(const RowTeam&) = delete;
    RowTeam& operator=(const RowTeam&) = delete;

    // False when another call holds the team.
    bool try_run(const Job& job) {
        std::unique_lock busy(busy_, std::try_to_lock);
        if (!busy)
            return false;
        uint32_t generation;
        {
            std::lock_guard lock(mutex_);
            generation = ++generation_;
            job_ = job;
            done_.store(0, std::memory_order_relaxed);
            next_.store(uint64_t{generation} << 32, std::memory_order_release);
        }
        // Only the helpers the job may use are woken: a woken helper with nothing to do still
        // costs a switch to it and back, which is most of a small call on a busy machine.
        for (int i = 1; i < job.workers && i <= static_cast<int>(helpers_.size()); ++i)
            helpers_[i - 1]->wake.notify_one();
        work(job, generation, 0);
        for (uint32_t d = done_.load(std::memory_order_acquire); d != job.pieces;
             d = done_.load(std::memory_order_acquire))
            done_.wait(d, std::memory_order_acquire);
        return true;
    }

private:
    void serve(int index) {
        uint32_t seen = 0;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                helpers_[index - 1]->wake.wait(
                    lock, [&] { return stop_ || (generation_ != seen && index < job_.workers); });
                if (stop_)
                    return;
                seen = generation_;
                job = job_;
            }
            work(job, seen, index);
        }
    }

    void work(const Job& job, uint32_t generation, int worker) {
        for (;;) {
            uint64_t claim = next_.load(std::memory_order_acquire);
            do {
                if (claim >> 32 != generation || static_cast<uint32_t>(claim) >= job.pieces)
                    return;
            } while (!next_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel));
            const int64_t first = static_cast<int64_t>(static_cast<uint32_t>(claim)) * job.chunk;
            job.piece(job.context, first, std::min(job.rows, first + job.chunk), worker);
            if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == job.pieces)
                done_.notify_all();
        }
    }

    struct Helper {
        std::condition_variable wake;
        std::thread thread;
    };

    std::mutex busy_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Helper>> helpers_; // helper i is worker i + 1
    bool stop_ = false;
    uint32_t generation_ = 0;
    Job job_;
    std::atomic<uint64_t> next_{0};
    std::atomic<uint32_t> done_{0};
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

/*
 * Shares out rows among workers with run_rows and checks that each row is handled exactly once, in
 * pieces given as a first row and an end that is not included. A common helper counts the visits
 * per row and is run over many splits, then from two threads at once. The last test calls run_rows
 * from inside a piece and checks that the nested calls finish too.
 */
#include "codec/row_team.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Every row once, by a worker inside the limit, whatever the piece size and the team's load.
void expect_each_row_once(int64_t rows, int64_t chunk, int workers) {
    // The counters are atomic because pieces may run on several threads at once. A row handled
    // twice shows as 2, a lost one as 0.
    std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
    std::atomic<int> bad_worker{0};
    orvsdi::run_rows(rows, chunk, workers, [&](int64_t first, int64_t end, int worker) {
        // A limit below one still allows worker 0.
        if (worker < 0 || worker >= std::max(workers, 1))
            ++bad_worker;
        for (int64_t i = first; i < end; ++i)
            ++seen[static_cast<size_t>(i)];
    });
    EXPECT_EQ(bad_worker.load(), 0);
    // The counters are read right after run_rows returns, so a call that came back before its last
    // piece was done could fail here.
    for (int64_t i = 0; i < rows; ++i)
        ASSERT_EQ(seen[static_cast<size_t>(i)].load(), 1)
            << "row " << i << " of " << rows << ", chunk " << chunk << ", " << workers;
}

TEST(RowTeam, EveryRowOnceForAnySplit) {
    // Includes no rows, fewer rows than workers, a piece size of 0 and one piece for all rows.
    // Several splits leave a short last piece: 1080 rows in pieces of 17 end with 9.
    struct Case {
        int64_t rows, chunk;
        int workers;
    } cases[] = {{0, 4, 8},     {1, 4, 8},  {1080, 17, 8}, {1080, 1, 3},
                 {1081, 7, 64}, {33, 0, 2}, {540, 540, 8}, {100, 3, 1}};
    for (const Case& c : cases)
        expect_each_row_once(c.rows, c.chunk, c.workers);
}

TEST(RowTeam, ConcurrentCallersEachGetEveryRow) {
    auto caller = [] {
        // The row count changes on each pass, so the two callers keep asking for different splits
        // while they compete for the team.
        for (int i = 0; i < 50; ++i)
            expect_each_row_once(500 + i, 5, orvsdi::row_workers());
    };
    std::thread a(caller), b(caller);
    a.join();
    b.join();
}

// A piece that shares out rows of its own finds the team taken and runs them itself.
TEST(RowTeam, CallsFromInsideAPieceComplete) {
    std::atomic<int> inner_rows{0};
    // Each of the 64 outer rows adds 10 inner rows, which makes 640. A nested call that waited for
    // the busy team would hang here.
    orvsdi::run_rows(64, 4, orvsdi::row_workers(), [&](int64_t first, int64_t end, int) {
        for (int64_t i = first; i < end; ++i)
            orvsdi::run_rows(10, 1, orvsdi::row_workers(),
                             [&](int64_t a, int64_t b, int) { inner_rows += int(b - a); });
    });
    EXPECT_EQ(inner_rows.load(), 640);
}

} // namespace

// Rows of a picture shared out, in small pieces, to helper threads and the calling thread.
// Pieces are claimed one at a time, so a helper that is late to start (its core busy) simply
// takes none: the caller never waits for a thread that has not begun a piece, and a call is never
// much slower than running every row on the calling thread.
#pragma once

#include <cstdint>
#include <type_traits>

namespace orvsdi {

// Called for rows [first, end) by worker `worker`, 0 being the calling thread.
using RowPiece = void (*)(void* context, int64_t first, int64_t end, int worker);

// How many workers a call may use: the callers' OpenMP thread setting, at most the cores.
int row_workers();

// Runs `piece` over rows [0, rows) in pieces of at most `chunk` rows on at most `workers` threads
// (worker indexes stay below `workers`). Returns when every row is done.
void run_rows(int64_t rows, int64_t chunk, int workers, RowPiece piece, void* context);

template <class Fn> void run_rows(int64_t rows, int64_t chunk, int workers, Fn&& fn) {
    auto call = [](void* c, int64_t first, int64_t end, int worker) {
        (*static_cast<std::remove_reference_t<Fn>*>(c))(first, end, worker);
    };
    run_rows(rows, chunk, workers, call, &fn);
}

} // namespace orvsdi

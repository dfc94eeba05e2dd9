// The host library's one state per process: its global variables, what modules called, the
// planned answers and what it handed out. Every entry point takes its lock.
#pragma once

#include "velm/halcon/host_library.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace velm::halcon::library {

struct Global {
    int32_t type = HACQ_PAR_INT;
    int64_t l = 0;
    double d = 0;
    std::string s;
};

struct State {
    std::mutex lock;
    std::map<int32_t, Global> globals;
    HostCalls calls;
    std::optional<unsigned> fail_after; // HNewImage calls until the planned failure
    HAcqErr fail_error = 0;
    HAcqErr process_err_answer = HACQ_OK;
    std::set<void*> memory; // blocks of HXAlloc, HXAllocMemCheck and HFgGetDefaults
    std::set<void*> planes;
    // Freed planes kept for the next images, by size, as the host's memory manager keeps them:
    // a fresh plane costs a page fault a page on its first write.
    std::multimap<size_t, void*> spare_planes;
};

// At most this many freed planes are kept.
inline constexpr size_t kSparePlanes = 12;

// Locked by the caller.
State& state();

// Appends to a record list, dropping the oldest entry beyond the list's length.
template <class T> void record(std::vector<T>& list, T entry) {
    constexpr size_t kKept = 10000;
    if (list.size() >= kKept)
        list.erase(list.begin());
    list.push_back(std::move(entry));
}

} // namespace velm::halcon::library

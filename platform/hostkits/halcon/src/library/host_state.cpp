// The state's start values, its reset and what the host reads of it.
#include "library.h"

#include <cstdlib>
#include <utility>

namespace velm::halcon {
namespace library {
namespace {

// Serves both the first use and reset(). The records of planes and memory still handed out are
// left alone, so that these can be freed after a reset.
void set_start_values(State& s) {
    s.globals.clear();
    s.globals[HACQ_GLOBAL_CLEAR_NEW_IMAGES] = Global{HACQ_PAR_INT, 1, 0, {}};
    s.calls = {};
    s.fail_after.reset();
    s.fail_error = 0;
    s.process_err_answer = HACQ_OK;
    for (const auto& [bytes, plane] : s.spare_planes)
        std::free(plane);
    s.spare_planes.clear();
}

} // namespace

State& state() {
    // Made once, on first use, and not deleted, so it is still there for code that runs while the
    // process exits.
    static State* s = [] {
        auto* made = new State;
        set_start_values(*made);
        return made;
    }();
    return *s;
}

} // namespace library

void reset() {
    library::State& s = library::state();
    std::lock_guard guard(s.lock);
    library::set_start_values(s);
    HTraceMemory = 0;
    HROInfo = HAcqROInfo{};
}

HostCalls take_calls() {
    library::State& s = library::state();
    std::lock_guard guard(s.lock);
    // Hands over the records and leaves empty lists, so each record is returned once.
    return std::exchange(s.calls, {});
}

Outstanding outstanding() {
    library::State& s = library::state();
    std::lock_guard guard(s.lock);
    // Spare planes are not counted, since free_image takes a plane out of planes before keeping
    // it.
    return Outstanding{s.planes.size(), s.memory.size()};
}

} // namespace velm::halcon

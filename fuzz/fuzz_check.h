// Invariants of the fuzz targets: a broken one is printed and ends the process with abort(), so
// that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace velm::fuzz {

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void require(bool holds, const std::string& what) {
    if (!holds)
        fail(what);
}

// The same with a message built only when the invariant is broken (checks run for every
// request and every input; a message is rarely needed).
template <class Message>
requires std::is_invocable_r_v<std::string, Message>
void require(bool holds, Message&& what) {
    if (!holds)
        fail(what());
}

} // namespace velm::fuzz

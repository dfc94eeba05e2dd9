// What a soak run does: the seed of its fault generator and the video frames it grabs before it
// ends, from VELM_SOAK_SEED and VELM_SOAK_FRAMES when they are set.
#pragma once

#include <cstdint>

struct SoakOptions {
    uint64_t seed = 0;
    unsigned frames = 0;
    bool seed_from_environment = false;
};

SoakOptions soak_options_from_environment();

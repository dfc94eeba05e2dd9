/*
 * Reads the soak's two settings from the environment; a value that is missing, empty or not wholly
 * a number counts as unset and falls back to a random seed or the default frame count.
 */
#include "soak_options.h"

#include <cstdlib>
#include <optional>
#include <random>
#include <string>

namespace {

constexpr unsigned kDefaultFrames = 6000;

std::optional<uint64_t> number_from_environment(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    // Base 0 takes decimal, 0x hex and octal, so 010 reads as 8.
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (*end != '\0')
        return std::nullopt;
    return value;
}

} // namespace

SoakOptions soak_options_from_environment() {
    SoakOptions options;
    if (auto seed = number_from_environment("VELM_SOAK_SEED")) {
        options.seed = *seed;
        options.seed_from_environment = true;
    } else {
        std::random_device device;
        options.seed = (uint64_t(device()) << 32) | device();
    }
    const auto frames = number_from_environment("VELM_SOAK_FRAMES");
    options.frames = frames && *frames > 0 ? unsigned(*frames) : kDefaultFrames;
    return options;
}

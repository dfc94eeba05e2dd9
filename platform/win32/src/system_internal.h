// Figures of the machine shared by the system and memory functions.
#pragma once

#include <optional>
#include <string_view>

namespace velm::win32 {

// A field of /proc/meminfo ("MemAvailable", "SwapFree", ...) in bytes.
std::optional<unsigned long long> meminfo_bytes(std::string_view field);

} // namespace velm::win32

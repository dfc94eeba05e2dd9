// Blue and red of packed 3-byte pixels exchanged in place (B, G, R to R, G, B and back).
#pragma once

#include <cstdint>

namespace orvsdi {

void swap_red_blue(uint8_t* pixels, int64_t count);

} // namespace orvsdi

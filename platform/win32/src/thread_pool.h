// The process's thread pool: work items run on pool threads, a new thread starting whenever
// none is idle, so a long item never holds up another.
#pragma once

#include <functional>

namespace velm::win32::pool {

// False when no thread could be started for the item (it is then dropped).
bool submit(std::function<void()> item);

} // namespace velm::win32::pool

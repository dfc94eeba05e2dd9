// Thread identity and the actions that run when a thread ends.
#pragma once

#include "velm_basetypes.h"

#include <cstdint>
#include <functional>

namespace velm::win32 {

// The calling thread's id (what GetCurrentThreadId returns). It also arms the thread's exit
// actions, so every thread that ever called it, or waited, or took a mutex, runs them.
VELM_API DWORD current_thread_id();

using ThreadExitAction = std::function<void(DWORD tid)>;

// Runs `action` on each thread that ends from now on, on that thread, after the layer has
// abandoned the thread's mutexes and before a CreateThread handle is signalled. Threads created
// with CreateThread and plain std::threads alike; not the main thread at process exit.
// Returns an id for remove_thread_exit_action.
VELM_API uint64_t on_thread_exit(ThreadExitAction action);
VELM_API void remove_thread_exit_action(uint64_t id);

} // namespace velm::win32

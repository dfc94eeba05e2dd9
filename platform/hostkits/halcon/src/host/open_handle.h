// An open handle of the host: its interface, its instance record and its emulated grabbing.
#pragma once

#include "host.h"

#include <atomic>

namespace velm::halconhost {

struct Host::Open {
    InterfaceModule* module = nullptr;
    HAcqInstance* instance = nullptr;
    // Grabs hold it shared, close exclusively: a close waits for the grabs that run, and a grab
    // that comes after finds the handle closed.
    std::shared_mutex use;
    std::atomic<bool> closed{false};
    Emulation emulation;
    std::mutex emulator_lock;
    std::unique_ptr<AsyncEmulator> emulator;
};

} // namespace velm::halconhost

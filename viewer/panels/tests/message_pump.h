// Runs the messages waiting in this thread's queue, as the program's loop would.
#pragma once

#include "velm/ui/gui_thread.h"

#include <windows.h>

#include <chrono>
#include <functional>

namespace velmora::testing {

inline void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Dispatches messages until pred holds; false after the timeout. A thread timer wakes the loop
// so that the deadline is seen without other messages.
inline bool PumpUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const UINT_PTR tick = SetTimer(nullptr, 0, 20, nullptr);
    bool met = false;
    velm::ui::run_modal_loop([&] {
        met = pred();
        return met || std::chrono::steady_clock::now() > deadline;
    });
    KillTimer(nullptr, tick);
    return met;
}

} // namespace velmora::testing

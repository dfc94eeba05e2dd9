// Runs the messages waiting in this thread's queue, as the program's loop would.
#pragma once

#include <windows.h>

namespace velmora::testing {

inline void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace velmora::testing

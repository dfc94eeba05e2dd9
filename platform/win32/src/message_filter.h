// The window and message-range filter of GetMessageW and PeekMessageW.
#pragma once

#include "winuser.h"

namespace velm::win32::user {

struct MessageFilter {
    HWND hwnd{};      // null: every message of the thread
    bool thread_only; // hwnd was (HWND)-1: only thread messages
    UINT first = 0;
    UINT last = 0;

    MessageFilter(HWND window, UINT min, UINT max)
        : hwnd(window == reinterpret_cast<HWND>(-1) ? nullptr : window),
          thread_only(window == reinterpret_cast<HWND>(-1)), first(min), last(max) {}

    bool matches(HWND target, UINT message) const {
        if (thread_only ? target != nullptr : (hwnd && target != hwnd))
            return false;
        return (first == 0 && last == 0) || (message >= first && message <= last);
    }
};

} // namespace velm::win32::user

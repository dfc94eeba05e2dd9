// Window and thread timers. A due timer yields one WM_TIMER however many periods it missed,
// after every other queued message; retrieving it starts its next period.
#pragma once

#include "message_filter.h"
#include "message_queue.h"

#include <optional>

namespace velm::win32::user {

// All of these require the user lock.
std::optional<Clock::time_point> next_timer_due(const ThreadQueue& queue,
                                                const MessageFilter& filter);
bool take_due_timer(ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG* out);
bool timer_has_proc(const ThreadQueue& queue, HWND hwnd, UINT_PTR id, TIMERPROC proc);
void kill_window_timers(ThreadQueue& queue, HWND hwnd);

} // namespace velm::win32::user

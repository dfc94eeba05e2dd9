// Seam for a GUI toolkit's event loop that owns a thread's message queue.
//
// A toolkit loop (Qt, for instance) cannot block in GetMessageW. Instead it installs an observer
// on its thread's queue and pumps the queue itself:
//
//   velm::win32::set_queue_observer([dispatcher] { dispatcher->wakeUp(); });
//   ...on each wake-up, on the owning thread:
//   MSG msg;
//   while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) { TranslateMessage(&msg);
//                                                          DispatchMessageW(&msg); }
//   re-arm a single-shot toolkit timer for velm::win32::next_timer_timeout() ms.
//
// PeekMessageW also runs the messages other threads sent to the thread's windows, so
// SendMessageW to a window of a toolkit thread works as soon as the loop pumps.
#pragma once

#include "velm_basetypes.h"

#include <functional>

namespace velm::win32 {

using QueueObserver = std::function<void()>;

// Installs `observer` on the calling thread's queue (creating the queue), replacing any earlier
// one; an empty function removes it. The observer is called on whichever thread queues input for
// this thread: a posted, thread or quit message, a message sent from another thread, a device
// notification, or a timer set or reset. It must be thread-safe and must not block; it is called
// with no lock of this layer held.
VELM_API void set_queue_observer(QueueObserver observer);

// Milliseconds until the earliest timer of the calling thread is due: 0 when one is due now,
// INFINITE (0xFFFFFFFF) when the thread has no timer.
VELM_API DWORD next_timer_timeout();

} // namespace velm::win32

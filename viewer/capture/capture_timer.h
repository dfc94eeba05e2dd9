// The timers of a timed capture: the main window sets them on CTimerQueue with
// CaptureTimerCallback and its own pointer as data.
#pragma once

#include <windows.h>

enum : ULONGLONG {
    TIMER_TOTAL_LIMIT = 1,   // one-shot: the capture's total time is over
    TIMER_EVENT_END = 2,     // one-shot: the current capture-every event is over
    TIMER_CAPTURE_EVERY = 3, // periodic: a capture-every event begins
};

// data is the CMainFrame.
void CaptureTimerCallback(ULONGLONG id, void* data);

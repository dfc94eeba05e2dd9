// The graph's event queue: Notify from any thread, GetEvent and WaitForCompletion on others.
#pragma once

#include <control.h>
#include <evcode.h>
#include <windows.h>

#include "velm/win32/unique_handle.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace velm::dshow {

class EventQueue {
public:
    EventQueue();

    // Queues the event (EC_COMPLETE only once every renderer sent one) and posts the notify
    // window's message, when set.
    void notify(long code, LONG_PTR p1, LONG_PTR p2);
    // E_ABORT when no event comes within the time.
    HRESULT get(long* code, LONG_PTR* p1, LONG_PTR* p2, long timeout_ms);
    // The code that ended the run: EC_COMPLETE, EC_ERRORABORT or EC_USERABORT; E_ABORT on time-out.
    HRESULT wait_for_completion(long timeout_ms, long* code);

    // A new run: renderers is how many EC_COMPLETEs make one.
    void start_run(int renderers);
    HANDLE handle() const { return event_.get(); }
    void set_notify_window(HWND hwnd, UINT message, LONG_PTR instance);

private:
    struct Event {
        long code;
        LONG_PTR p1, p2;
    };
    void push(const Event& e); // under lock_

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Event> events_;
    velm::win32::UniqueHandle event_; // manual-reset, set while events_ is not empty
    int renderers_ = 0;
    int completes_ = 0;
    long completion_ = 0; // 0 while the run goes on
    HWND window_ = nullptr;
    UINT message_ = 0;
    LONG_PTR instance_ = 0;
};

} // namespace velm::dshow

/*
 * Passes graph events from the threads that raise them to those that wait, under one mutex. The
 * end of a run is recorded apart from the queue, so waiting for completion takes no event away
 * from get.
 */
#include "event_queue.h"

#include <chrono>

namespace velm::dshow {
namespace {

// Any negative time waits without end. Otherwise the result is the condition's value when the time
// is up, so 0 just tests it.
template <class Pred>
bool wait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, long timeout_ms,
          Pred done) {
    if (timeout_ms < 0) { // INFINITE
        cv.wait(lock, done);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), done);
}

} // namespace

EventQueue::EventQueue() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

// Events still queued from the run before are kept.
void EventQueue::start_run(int renderers) {
    std::lock_guard guard(lock_);
    renderers_ = renderers;
    completes_ = 0;
    completion_ = 0;
}

void EventQueue::set_notify_window(HWND hwnd, UINT message, LONG_PTR instance) {
    std::lock_guard guard(lock_);
    window_ = hwnd;
    message_ = message;
    instance_ = instance;
}

void EventQueue::notify(long code, LONG_PTR p1, LONG_PTR p2) {
    std::lock_guard guard(lock_);
    if (code == EC_COMPLETE) {
        // With two renderers the first EC_COMPLETE is swallowed and the second is queued.
        if (++completes_ < renderers_)
            return; // the graph completes when every renderer has
        p2 = 0;
    }
    if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT)
        if (completion_ == 0)
            completion_ = code;
    push({code, p1, p2});
}

void EventQueue::push(const Event& e) {
    events_.push_back(e);
    SetEvent(event_.get());
    changed_.notify_all();
    if (window_)
        PostMessageW(window_, message_, 0, instance_);
}

HRESULT EventQueue::get(long* code, LONG_PTR* p1, LONG_PTR* p2, long timeout_ms) {
    if (!code || !p1 || !p2)
        return E_POINTER;
    std::unique_lock guard(lock_);
    if (!wait(changed_, guard, timeout_ms, [&] { return !events_.empty(); }))
        return E_ABORT;
    const Event e = events_.front();
    events_.pop_front();
    // Reset under the lock that push holds while setting it, so the handle cannot disagree with
    // the queue.
    if (events_.empty())
        ResetEvent(event_.get());
    *code = e.code;
    *p1 = e.p1;
    *p2 = e.p2;
    return S_OK;
}

HRESULT EventQueue::wait_for_completion(long timeout_ms, long* code) {
    if (!code)
        return E_POINTER;
    std::unique_lock guard(lock_);
    if (!wait(changed_, guard, timeout_ms, [&] { return completion_ != 0; })) {
        *code = 0;
        return E_ABORT;
    }
    *code = completion_;
    return S_OK;
}

} // namespace velm::dshow

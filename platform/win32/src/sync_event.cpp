// Events: manual and auto-reset, optionally named within the process.
#include "sync_internal.h"

namespace velm::win32 {

// Keeps one flag under the dispatcher lock and offers it through event handles. Setting raises the
// flag and then notifies the waiters after unlocking, so a woken thread does not run into a lock
// still held here. Waiting is left to wait_for_objects, and take clears the flag of an auto-reset
// event.
void Event::set() {
    {
        std::lock_guard lock(dispatcher_lock());
        set_ = true;
    }
    notify_waiters();
}

void Event::reset() {
    std::lock_guard lock(dispatcher_lock());
    set_ = false;
}

bool Event::is_set() const {
    std::lock_guard lock(dispatcher_lock());
    return set_;
}

// A single wait is a wait on a set of one; the local pointer gives the span an element to refer
// to.
DWORD Event::wait(DWORD timeout_ms) {
    Waitable* self = this;
    return wait_for_objects({&self, 1}, false, timeout_ms);
}

// Writes the flag without locking, so the dispatcher lock must already be held. Clearing it here
// lets one set satisfy one wait, while a manual event stays set until reset.
bool Event::take(DWORD) {
    if (!manual_)
        set_ = false;
    return false;
}

} // namespace velm::win32

using namespace velm::win32;

namespace {

template <class F> BOOL with_event(HANDLE handle, F action) {
    auto event = lookup_handle_as<Event>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    action(*event);
    return TRUE;
}

} // namespace

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState,
                           LPCWSTR lpName) {
    // The lambda runs only when a new event is needed: for an existing name, the reset mode and
    // initial state passed here have no effect.
    return create_object_handle<Event>(lpName, [&] {
        return std::make_shared<Event>(bManualReset != FALSE, bInitialState != FALSE);
    });
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                           BOOL bInitialState, LPCSTR lpName) {
    if (!lpName)
        return CreateEventW(lpEventAttributes, bManualReset, bInitialState, nullptr);
    // The temporary wide string lives until the call returns, which keeps c_str() valid.
    return CreateEventW(lpEventAttributes, bManualReset, bInitialState, to_utf16(lpName).c_str());
}

HANDLE WINAPI OpenEventW(DWORD, BOOL, LPCWSTR lpName) {
    return open_object_handle<Event>(lpName);
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
    return with_event(hEvent, [](Event& e) { e.set(); });
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
    return with_event(hEvent, [](Event& e) { e.reset(); });
}

// Counts an instance's driver requests in flight and keeps new ones out while it closes.
// StopCard (manual reset) is set while the instance closes or its board is away; IOCTLEmpty
// (manual reset) is set whenever no request is in flight, from creation on, so that closing an
// instance that never sent a request does not wait.
#pragma once

#include "velm/win32/unique_handle.h"

#include <mutex>

namespace orvsdi {

class RequestGate {
public:
    // Creates both events; false (with the last error set) when one cannot be created.
    bool create();

    HANDLE stop_card() const { return stop_card_.get(); }
    HANDLE empty() const { return empty_.get(); }

    bool stopping() const { return WaitForSingleObject(stop_card_.get(), 0) == WAIT_OBJECT_0; }
    void stop() { SetEvent(stop_card_.get()); }
    void resume() { ResetEvent(stop_card_.get()); }
    // Waits until no request is in flight, at most timeout_ms.
    bool wait_empty(DWORD timeout_ms) const {
        return WaitForSingleObject(empty_.get(), timeout_ms) == WAIT_OBJECT_0;
    }

    // One request inside the gate; refused() when StopCard was set as it entered.
    class Entry {
    public:
        explicit Entry(RequestGate& gate);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        bool refused() const { return refused_; }

    private:
        RequestGate& gate_;
        bool refused_;
    };

private:
    void enter();
    void leave();

    std::mutex lock_;
    LONG in_flight_ = 0;
    velm::win32::UniqueHandle stop_card_;
    velm::win32::UniqueHandle empty_;
};

} // namespace orvsdi

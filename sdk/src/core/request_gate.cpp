/*
 * Keeps the IOCTLEmpty event in step with the in-flight count by changing both under one lock.
 */
#include "request_gate.h"

namespace orvsdi {

bool RequestGate::create() {
    stop_card_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stop_card_)
        return false;
    empty_.reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    return static_cast<bool>(empty_);
}

void RequestGate::enter() {
    std::lock_guard guard(lock_);
    if (in_flight_++ == 0)
        ResetEvent(empty_.get());
}

void RequestGate::leave() {
    std::lock_guard guard(lock_);
    if (--in_flight_ == 0)
        SetEvent(empty_.get());
}

RequestGate::Entry::Entry(RequestGate& gate) : gate_(gate) {
    // Counted before StopCard is tested, so a request that was not refused is one that
    // wait_empty() waits for.
    gate_.enter();
    refused_ = gate_.stopping();
}

RequestGate::Entry::~Entry() {
    gate_.leave();
}

} // namespace orvsdi

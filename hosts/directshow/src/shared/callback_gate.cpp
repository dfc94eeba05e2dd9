/*
 * Counts callbacks out and wakes the waiting stop when the last one leaves.
 */
#include "shared.h"

namespace velm_capture {

CallbackGate::Pass::~Pass() {
    if (gate_.running_.fetch_sub(1) == 1)
        gate_.running_.notify_all();
}

void CallbackGate::WaitIdle() {
    for (int n = running_.load(); n != 0; n = running_.load())
        running_.wait(n);
}

} // namespace velm_capture

// Stopping a device's queues for a power-down or removal, and resuming them.
#include "pnp_steps.h"

#include <chrono>

namespace velm::kernel {

// Quiets a device's queues and later wakes them. stop_queues marks the queues under io_lock, then
// works on copied lists without the lock: it cancels queued requests on a purge, offers held ones
// to EvtIoStop and waits for them to settle. resume_queues gives back those that the driver
// acknowledged, then lets dispatch go on.
void stop_queues(Device* device, ULONG action) {
    bool purge = action & WdfRequestStopActionPurge;
    std::vector<std::pair<Queue*, Request*>> held;
    std::vector<std::shared_ptr<WdfObject>> keep;
    std::vector<Request*> queued;
    {
        std::lock_guard guard(device->io_lock);
        for (Queue* q : device->queues) {
            if (!q->power_managed && !purge)
                continue;
            q->power_stopped = true;
            if (purge) {
                q->accepting = false;
                queued.insert(queued.end(), q->pending.begin(), q->pending.end());
            }
            for (Request* r : q->owned) {
                r->stop_acknowledged = false;
                held.push_back({q, r});
                // The shared references keep the requests alive once the lock is released, as the
                // driver may complete them at any moment.
                keep.push_back(r->shared_from_this());
            }
        }
        for (Request* r : queued)
            keep.push_back(r->shared_from_this());
    }
    for (Request* r : queued)
        r->cancel();
    for (auto& [q, r] : held) {
        if (!q->config.EvtIoStop || r->completed)
            continue;
        ULONG flags = action | (r->cancel_routine.load() ? WdfRequestStopRequestCancelable : 0);
        // A DPC or timer of the driver may complete the request until the lock is ours.
        device->run_synchronized([&, q = q, r = r] {
            if (!r->completed)
                q->config.EvtIoStop(q->wdf(), r->wdf(), flags);
        });
    }
    // On a purge, a request that the driver still holds after EvtIoStop is cancelled if it has a
    // cancel routine.
    if (purge)
        for (auto& [q, r] : held)
            if (!r->completed && r->cancel_routine.load())
                r->cancel();
    std::unique_lock guard(device->io_lock);
    // Requests of a queue without EvtIoStop don't hold up the wait, since the driver was never
    // asked about them.
    auto settled = [&] {
        for (auto& [q, r] : held)
            if (!r->completed && !r->stop_acknowledged && q->config.EvtIoStop)
                return false;
        return true;
    };
    // Wakes on a change or after 50 ms. A timeout with no activity in the device ends the wait,
    // even if requests are still unsettled.
    while (!settled())
        if (device->io_changed.wait_for(guard, std::chrono::milliseconds(50)) ==
                std::cv_status::timeout &&
            device->activity.idle())
            break;
}

void resume_queues(Device* device) {
    std::vector<std::pair<Queue*, Request*>> held;
    std::vector<std::shared_ptr<WdfObject>> keep;
    {
        std::lock_guard guard(device->io_lock);
        for (Queue* q : device->queues) {
            q->power_stopped = false;
            q->dispatching = true;
            for (Request* r : q->owned)
                if (r->stop_acknowledged) {
                    r->stop_acknowledged = false;
                    held.push_back({q, r});
                    keep.push_back(r->shared_from_this());
                }
        }
    }
    for (auto& [q, r] : held)
        if (q->config.EvtIoResume)
            device->run_synchronized([&, q = q, r = r] {
                if (!r->completed)
                    q->config.EvtIoResume(q->wdf(), r->wdf());
            });
    // New requests go out only after the EvtIoResume calls for the old ones.
    for (Queue* q : device->queues)
        q->schedule_dispatch();
}

} // namespace velm::kernel

// Framework timers: one timer thread keeps the due times; a due timer's callback runs on its
// device's DPC thread, under the device lock when serialised.
#include "irql.h"
#include "wdf_device.h"

#include <chrono>
#include <condition_variable>
#include <map>

namespace velm::kernel {
namespace {

using Clock = std::chrono::steady_clock;

class Timer final : public WdfObject {
public:
    Timer() : WdfObject(WdfType::Timer) {}
    void teardown() override;
    WDF_TIMER_CONFIG config{};
    Device* device = nullptr;
    uint64_t generation = 0; // guarded by the service lock; bumps on start and stop
    bool armed = false;      // guarded by the service lock
    std::mutex running_lock; // held while the callback runs
    WDFTIMER wdf() const { return static_cast<WDFTIMER>(static_cast<void*>(handle)); }
};

// Keeps due entries in time order. Entries are not removed on a stop or restart; the run loop
// discards those whose generation no longer matches the timer's.
class TimerService {
public:
    // thread_ is declared last, so the lock, condition and queue are built before run uses them.
    TimerService() : thread_([this] { run(); }) { thread_.detach(); }

    bool start(Timer* t, Clock::time_point due) {
        std::lock_guard guard(lock_);
        bool was = t->armed;
        t->armed = true;
        // Makes earlier entries stale. If a first start queues generation 1 and a restart queues
        // 2, the first entry is dropped when it comes due.
        t->generation++;
        due_.emplace(due, Entry{t->shared_from_this(), t->generation});
        // The new entry may be due sooner than the one the thread is sleeping for.
        wake_.notify_all();
        return was;
    }

    bool stop(Timer* t) {
        std::lock_guard guard(lock_);
        bool was = t->armed;
        t->armed = false;
        t->generation++;
        return was;
    }

private:
    struct Entry {
        // Weak, so a pending entry does not keep a deleted timer alive.
        std::weak_ptr<WdfObject> timer;
        uint64_t generation;
    };

    void run() {
        std::unique_lock guard(lock_);
        for (;;) {
            if (due_.empty()) {
                wake_.wait(guard);
                continue;
            }
            auto first = due_.begin();
            if (Clock::now() < first->first) {
                // An early wake-up is harmless, as the loop looks at the first entry again before
                // acting.
                wake_.wait_until(guard, first->first);
                continue;
            }
            Entry entry = first->second;
            due_.erase(first);
            auto object = entry.timer.lock();
            auto* t = static_cast<Timer*>(object.get());
            if (!t || t->deleted || !t->armed || t->generation != entry.generation)
                continue;
            // Disarmed before the callback is queued, so a start or stop from here on reports that
            // the timer was not armed.
            t->armed = false;
            fire(t, object);
        }
    }

    void fire(Timer* t, std::shared_ptr<WdfObject> keep) {
        Device* device = t->device;
        // Counted before posting, so a callback still in the queue already keeps the device from
        // looking idle.
        device->activity.begin();
        device->dpc->post([this, t, keep, device] {
            // The timer may be deleted between queueing and running. keep holds its memory
            // meanwhile, and activity.end runs whether or not the callback does.
            if (!t->deleted) {
                // Held for the callback and the periodic restart, so that teardown and a waiting
                // WdfTimerStop can block until both are done.
                std::lock_guard running(t->running_lock);
                auto call = [t] { t->config.EvtTimerFunc(t->wdf()); };
                if (t->config.AutomaticSerialization && device->device_scope()) {
                    device->run_synchronized(call);
                } else {
                    IrqlScope level(DISPATCH_LEVEL);
                    call();
                }
                // The next period counts from the end of the callback: a 10 ms period with a 3 ms
                // callback gives starts at least 13 ms apart.
                if (t->config.Period > 0 && !t->deleted)
                    start(t, Clock::now() + std::chrono::milliseconds(t->config.Period));
            }
            device->activity.end();
        });
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::multimap<Clock::time_point, Entry> due_;
    std::thread thread_;
};

TimerService& service() {
    // Allocated and not destroyed, because the detached thread uses it until the process exits.
    static auto* s = new TimerService;
    return *s;
}

void Timer::teardown() {
    service().stop(this);
    // On the worker, this may be a callback deleting its own timer. That thread already holds
    // running_lock, and locking it again would deadlock.
    if (!device->dpc || !device->dpc->on_worker()) {
        std::lock_guard running(running_lock); // a running callback ends first
    }
}

Clock::time_point due_of(LONGLONG due) {
    // Zero or negative is a delay in 100 ns units: -50000 becomes 5000 microseconds.
    if (due <= 0)
        return Clock::now() + std::chrono::microseconds(-due / 10);
    LARGE_INTEGER now;
    KeQuerySystemTime(&now);
    // A positive value is an absolute system time, and one already past is due at once. It is
    // turned into a steady-clock time here, so later wall clock changes do not move it.
    return Clock::now() +
           std::chrono::microseconds(due > now.QuadPart ? (due - now.QuadPart) / 10 : 0);
}

} // namespace
} // namespace velm::kernel

using namespace velm::kernel;

NTSTATUS NTAPI WdfTimerCreate(PWDF_TIMER_CONFIG Config, PWDF_OBJECT_ATTRIBUTES Attributes,
                              WDFTIMER* TimerHandle) {
    if (!Config || !Config->EvtTimerFunc || !Attributes || !Attributes->ParentObject)
        return STATUS_INVALID_PARAMETER;
    auto timer = std::make_shared<Timer>();
    timer->config = *Config;
    NTSTATUS status = register_object(timer, Attributes, nullptr);
    if (!NT_SUCCESS(status))
        return status;
    timer->device = timer->owning_device();
    if (!timer->device) {
        delete_object(timer.get());
        return STATUS_INVALID_PARAMETER;
    }
    *TimerHandle = timer->wdf();
    return STATUS_SUCCESS;
}

BOOLEAN NTAPI WdfTimerStart(WDFTIMER TimerHandle, LONGLONG DueTime) {
    auto* t = resolve_as<Timer>(TimerHandle, "WdfTimerStart");
    // The result says whether the timer was already armed, not whether the start succeeded; an
    // unresolved handle also gives FALSE.
    return t ? service().start(t, due_of(DueTime)) : FALSE;
}

BOOLEAN NTAPI WdfTimerStop(WDFTIMER TimerHandle, BOOLEAN Wait) {
    auto* t = resolve_as<Timer>(TimerHandle, "WdfTimerStop");
    if (!t)
        return FALSE;
    BOOLEAN was = service().stop(t);
    if (Wait && check_irql_at_most(PASSIVE_LEVEL, "WdfTimerStop(Wait)") &&
        !t->device->dpc->on_worker()) {
        // Taking the lock and dropping it at once waits out a callback in progress. The worker is
        // excluded above because it could be waiting for itself.
        std::lock_guard running(t->running_lock);
    }
    return was;
}

WDFOBJECT NTAPI WdfTimerGetParentObject(WDFTIMER TimerHandle) {
    auto* t = resolve_as<Timer>(TimerHandle, "WdfTimerGetParentObject");
    // Null is returned both for a handle that does not resolve and for a timer without a parent.
    return t && t->parent ? t->parent->handle : nullptr;
}

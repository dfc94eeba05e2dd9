// Framework interrupts on the card's level-triggered line: an interrupt thread runs the ISR under
// the interrupt lock while the line is asserted and the interrupt enabled, re-evaluating the line
// after each ISR; the DPC runs under the device lock when serialised, on the device's DPC thread
// or, as a DPC follows its ISR on the same processor, on the interrupt thread right after the
// ISR when the DPC thread has nothing to do.
#include "interrupt.h"

#include "irql.h"
#include "pnp.h"

#include "velm/kernel/test_interrupts.h"
#include "velm/sim/bus.h"

#include <chrono>

namespace velm::kernel {

namespace {

thread_local Interrupt* t_servicing = nullptr; // the interrupt whose ISR this thread runs

} // namespace

Interrupt::~Interrupt() {
    disconnect();
}

void Interrupt::teardown() {
    disconnect();
}

// A pending evaluation of the line counts as device activity until the interrupt thread has
// run it, so that waiting for an idle device also waits for the ISR the line will cause.
void Interrupt::line_changed() {
    {
        std::lock_guard guard(line_mutex_);
        if (!changed_ && running_)
            device->activity.begin();
        changed_ = running_;
    }
    line_cv_.notify_all();
}

void Interrupt::connect(sim::PciDevice* pci) {
    pci_ = pci;
    {
        std::lock_guard guard(line_mutex_);
        stop_ = false;
        running_ = true;
    }
    line_changed();
    thread_ = std::thread([this] { run(); });
}

void Interrupt::disconnect() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard guard(line_mutex_);
        stop_ = true;
    }
    line_cv_.notify_all();
    thread_.join();
    std::lock_guard guard(line_mutex_);
    running_ = false;
}

void Interrupt::set_enabled(bool on) {
    enabled_ = on;
    line_changed();
}

void Interrupt::run() {
    set_irql(PASSIVE_LEVEL);
    for (;;) {
        {
            std::unique_lock guard(line_mutex_);
            line_cv_.wait(guard, [&] { return stop_ || changed_; });
            bool pending = changed_;
            changed_ = false;
            if (stop_) {
                if (pending)
                    device->activity.end();
                return;
            }
        }
        while (enabled_ && !stop_ && may_run() && pci_->interrupt_asserted()) {
            BOOLEAN claimed = FALSE;
            {
                IrqlScope level(kDeviceIrql);
                std::lock_guard guard(lock);
                t_servicing = this;
                claimed = config.EvtInterruptIsr(wdf(), 0);
                t_servicing = nullptr;
            }
            count_pass(claimed);
            run_due_dpc();
            if (!claimed) // an unclaimed level interrupt would spin: give the card time
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        device->activity.end();
    }
}

void Interrupt::count_pass(BOOLEAN claimed) {
    ++passes_;
    if (claimed)
        ++claimed_;
    long left = passes_allowed_.load();
    while (left > 0 && !passes_allowed_.compare_exchange_weak(left, left - 1)) {
    }
}

void Interrupt::hold(unsigned passes) {
    passes_allowed_ = long(passes);
    if (passes)
        line_changed();
}

void Interrupt::resume() {
    passes_allowed_ = kUnlimited;
    line_changed();
}

std::function<void()> Interrupt::dpc_work() {
    return [this] {
        dpc_queued_ = false;
        auto call = [this] { config.EvtInterruptDpc(wdf(), device->handle); };
        if (config.AutomaticSerialization && device->device_scope()) {
            device->run_synchronized(call);
        } else {
            IrqlScope level(DISPATCH_LEVEL);
            call();
        }
        device->activity.end();
    };
}

BOOLEAN Interrupt::queue_dpc() {
    if (!config.EvtInterruptDpc || dpc_queued_.exchange(true))
        return FALSE;
    device->activity.begin();
    if (t_servicing == this)
        dpc_due_ = true; // runs when the ISR has returned
    else
        device->dpc->post(dpc_work());
    return TRUE;
}

// After an ISR pass, out of the interrupt lock: the DPC it queued runs here unless the DPC thread
// is busy, in which case it waits there in turn.
void Interrupt::run_due_dpc() {
    if (!dpc_due_)
        return;
    dpc_due_ = false;
    auto work = dpc_work();
    if (!device->dpc->run_here_if_idle(work))
        device->dpc->post(std::move(work));
}

namespace test {
namespace {

template <class Action> void for_each_interrupt(size_t index, Action action) {
    DeviceNode* node = pnp() ? pnp()->node(index) : nullptr;
    if (node && node->fdo)
        for (Interrupt* i : node->fdo->interrupts)
            action(*i);
}

} // namespace

void hold_interrupts(size_t index, unsigned passes) {
    for_each_interrupt(index, [&](Interrupt& i) { i.hold(passes); });
}

void resume_interrupts(size_t index) {
    for_each_interrupt(index, [](Interrupt& i) { i.resume(); });
}

InterruptCounts interrupt_counts(size_t index) {
    InterruptCounts counts;
    for_each_interrupt(index, [&](Interrupt& i) {
        counts.passes += i.passes();
        counts.claimed += i.claimed();
    });
    return counts;
}

unsigned interrupt_lock_waiters(size_t index) {
    unsigned waiting = 0;
    for_each_interrupt(index, [&](Interrupt& i) { waiting += i.lock.waiting(); });
    return waiting;
}

} // namespace test
} // namespace velm::kernel

using namespace velm::kernel;

NTSTATUS NTAPI WdfInterruptCreate(WDFDEVICE DeviceHandle, PWDF_INTERRUPT_CONFIG Configuration,
                                  PWDF_OBJECT_ATTRIBUTES Attributes,
                                  WDFINTERRUPT* InterruptHandle) {
    Device* device = resolve_as<Device>(DeviceHandle, "WdfInterruptCreate");
    if (!device || !Configuration || !Configuration->EvtInterruptIsr)
        return STATUS_INVALID_PARAMETER;
    auto interrupt = std::make_shared<Interrupt>();
    interrupt->device = device;
    interrupt->config = *Configuration;
    NTSTATUS status = register_object(interrupt, Attributes, device);
    if (!NT_SUCCESS(status))
        return status;
    device->interrupts.push_back(interrupt.get());
    if (InterruptHandle)
        *InterruptHandle = interrupt->wdf();
    return STATUS_SUCCESS;
}

BOOLEAN NTAPI WdfInterruptQueueDpcForIsr(WDFINTERRUPT InterruptHandle) {
    auto* i = resolve_as<Interrupt>(InterruptHandle, "WdfInterruptQueueDpcForIsr");
    return i ? i->queue_dpc() : FALSE;
}

BOOLEAN NTAPI WdfInterruptSynchronize(WDFINTERRUPT InterruptHandle,
                                      PFN_WDF_INTERRUPT_SYNCHRONIZE Callback, WDFCONTEXT Context) {
    auto* i = resolve_as<Interrupt>(InterruptHandle, "WdfInterruptSynchronize");
    if (!i || !Callback)
        return FALSE;
    IrqlScope level(kDeviceIrql);
    std::lock_guard guard(i->lock);
    return Callback(InterruptHandle, Context);
}

void NTAPI WdfInterruptAcquireLock(WDFINTERRUPT InterruptHandle) {
    auto* i = resolve_as<Interrupt>(InterruptHandle, "WdfInterruptAcquireLock");
    if (!i)
        return;
    i->lock.lock();
    i->saved_irql = current_irql();
    set_irql(kDeviceIrql);
}

void NTAPI WdfInterruptReleaseLock(WDFINTERRUPT InterruptHandle) {
    auto* i = resolve_as<Interrupt>(InterruptHandle, "WdfInterruptReleaseLock");
    if (!i)
        return;
    KIRQL saved = i->saved_irql;
    i->lock.unlock();
    set_irql(saved);
}

WDFDEVICE NTAPI WdfInterruptGetDevice(WDFINTERRUPT InterruptHandle) {
    auto* i = resolve_as<Interrupt>(InterruptHandle, "WdfInterruptGetDevice");
    return i ? i->device->wdf() : nullptr;
}

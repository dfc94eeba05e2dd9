// The framework interrupt object of a device.
#pragma once

#include "sync_lock.h"
#include "wdf_device.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velm::sim {
class PciDevice;
}

namespace velm::kernel {

class Interrupt final : public WdfObject {
public:
    Interrupt() : WdfObject(WdfType::Interrupt) {}
    ~Interrupt() override;
    void teardown() override;

    Device* device = nullptr;
    WDF_INTERRUPT_CONFIG config{};
    TicketLock lock; // the interrupt spin lock
    KIRQL saved_irql = PASSIVE_LEVEL;

    void connect(sim::PciDevice* pci);
    void disconnect();
    void set_enabled(bool on);
    // The card's line changed level (any thread).
    void line_changed();
    BOOLEAN queue_dpc();
    // Lets the ISR run `passes` more times, then holds it until resume(); the line is kept.
    void hold(unsigned passes);
    void resume();
    uint64_t passes() const { return passes_; }
    uint64_t claimed() const { return claimed_; }
    WDFINTERRUPT wdf() const { return static_cast<WDFINTERRUPT>(static_cast<void*>(handle)); }

private:
    void run();
    bool may_run() const { return passes_allowed_ != 0; }
    void count_pass(BOOLEAN claimed);
    std::function<void()> dpc_work();
    void run_due_dpc();
    sim::PciDevice* pci_ = nullptr;
    std::thread thread_;
    std::mutex line_mutex_;
    std::condition_variable line_cv_;
    bool changed_ = false; // an evaluation of the line is due (counted as device activity)
    std::atomic<bool> stop_{false};
    bool running_ = false; // the interrupt thread runs and will take changes
    std::atomic<bool> enabled_{false};
    std::atomic<bool> dpc_queued_{false};
    bool dpc_due_ = false; // queued by the ISR pass running on the interrupt thread
    static constexpr long kUnlimited = -1;
    std::atomic<long> passes_allowed_{kUnlimited};
    std::atomic<uint64_t> passes_{0}, claimed_{0};
};

} // namespace velm::kernel

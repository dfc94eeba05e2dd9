// A small PCI machine for the kernel layer's tests: cards with one 4 KiB window whose interrupt
// line a test raises by hand. Each raised event asserts the level-triggered line until the ISR
// takes it through TEST_REG_IRQ_ACK.
#pragma once

#include "test_driver.h"

#include "velm/sim/bus.h"
#include "velm/win32/debug_output.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>

namespace velm::kernel::testkit {

class FakeCard final : public sim::PciDevice {
public:
    explicit FakeCard(uint32_t slot = 3) : slot_(slot) {}

    void read_config(uint32_t offset, void* data, uint32_t size) const override {
        uint8_t config[256] = {0x34, 0x12, 0x12, 0x00};
        if (offset < 256)
            memcpy(data, config + offset, std::min<uint32_t>(size, 256 - offset));
    }
    std::vector<uint64_t> windows() const override { return {4096}; }
    uint64_t read64(size_t, uint64_t offset) override {
        if (offset == TEST_REG_IRQ_STATUS)
            pass_gate();
        std::lock_guard guard(lock_);
        if (offset == TEST_REG_IRQ_STATUS)
            return events_ > 0 ? 1 : 0;
        return registers_[offset];
    }
    void write64(size_t, uint64_t offset, uint64_t value) override {
        if (offset == TEST_REG_IRQ_ACK) {
            take_event();
            return;
        }
        std::lock_guard guard(lock_);
        registers_[offset] = value;
    }
    uint32_t interrupt_vector() const override { return 16; }
    bool interrupt_asserted() const override {
        std::lock_guard guard(lock_);
        return events_ > 0;
    }
    void set_interrupt_callback(std::function<void(bool)> callback) override {
        std::lock_guard guard(lock_);
        interrupt_ = std::move(callback);
    }
    bool present() const override { return true; }
    void set_presence_callback(std::function<void(bool)>) override {}
    // The power changes appear in the debugger output among the test driver's events.
    void set_powered(bool on) override {
        win32::debug_output_narrow(on ? "EVT card on\n" : "EVT card off\n");
    }
    void attach_dma(sim::DmaPort*) override {}
    uint32_t slot() const override { return slot_; }
    std::string location() const override { return "PCI bus 1, device 0, function 0"; }

    // Adds events; the line rises with the first.
    void raise(int count = 1) {
        std::function<void(bool)> callback;
        {
            std::lock_guard guard(lock_);
            bool was = events_ > 0;
            events_ += count;
            if (!was)
                callback = interrupt_;
        }
        if (callback)
            callback(true);
    }

    // While closed, each read of the status register waits until let through: an ISR then stops
    // at a known point, holding the interrupt lock.
    void close_gate() {
        std::lock_guard guard(gate_lock_);
        gate_closed_ = true;
        reads_allowed_ = 0;
    }
    void open_gate() {
        {
            std::lock_guard guard(gate_lock_);
            gate_closed_ = false;
        }
        gate_changed_.notify_all();
    }
    void let_through(int reads) {
        {
            std::lock_guard guard(gate_lock_);
            reads_allowed_ += reads;
        }
        gate_changed_.notify_all();
    }
    // Waits until a read waits at the closed gate.
    bool reader_at_gate(std::chrono::milliseconds timeout) {
        std::unique_lock guard(gate_lock_);
        return gate_changed_.wait_for(guard, timeout, [&] { return readers_at_gate_ > 0; });
    }

private:
    void pass_gate() {
        std::unique_lock guard(gate_lock_);
        ++readers_at_gate_;
        gate_changed_.notify_all();
        gate_changed_.wait(guard, [&] { return !gate_closed_ || reads_allowed_ > 0; });
        --readers_at_gate_;
        if (gate_closed_)
            --reads_allowed_;
    }

    void take_event() {
        std::function<void(bool)> callback;
        {
            std::lock_guard guard(lock_);
            if (events_ > 0 && --events_ == 0)
                callback = interrupt_;
        }
        if (callback)
            callback(false);
    }

    uint32_t slot_;
    mutable std::mutex lock_;
    std::map<uint64_t, uint64_t> registers_;
    int events_ = 0;
    std::function<void(bool)> interrupt_;
    std::mutex gate_lock_;
    std::condition_variable gate_changed_;
    bool gate_closed_ = false;
    int reads_allowed_ = 0;
    int readers_at_gate_ = 0;
};

class FakeMachine final : public sim::Machine {
public:
    explicit FakeMachine(size_t count = 1) {
        for (size_t i = 0; i < count; i++)
            cards.push_back(std::make_shared<FakeCard>(3 + (uint32_t)i));
    }
    std::vector<std::shared_ptr<sim::PciDevice>> devices() override {
        return {cards.begin(), cards.end()};
    }
    std::vector<std::shared_ptr<FakeCard>> cards;
};

} // namespace velm::kernel::testkit

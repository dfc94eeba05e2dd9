// A card seen through a bus on which it can fade out: chosen registers, or all of them, read all
// ones and writes to them are lost, while the card behind goes on and nobody reports a removal.
// It shows the driver the moment a card leaves in the middle of an interrupt. It also counts the
// reads of watched registers that the card behind answered with all ones: reads made while a
// real removal was under way.
#pragma once

#include "velm/sim/bus.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace velm::driver_test {

class FadingCard final : public sim::PciDevice {
public:
    explicit FadingCard(std::shared_ptr<sim::PciDevice> card) : card_(std::move(card)) {}

    // Registers (window, offset) that read all ones from now on.
    void fade(std::set<std::pair<size_t, uint64_t>> registers) {
        std::lock_guard guard(lock_);
        faded_ = std::move(registers);
    }
    void fade_all() { all_faded_ = true; }
    void restore() {
        all_faded_ = false;
        fade({});
    }
    // Writes lost to faded registers.
    unsigned lost_writes() const { return lost_writes_; }

    // Registers (window, offset) whose all-ones answers from the card behind are counted.
    void watch(const std::set<std::pair<size_t, uint64_t>>& registers) {
        std::lock_guard guard(lock_);
        for (const auto& r : registers)
            all_ones_reads_.try_emplace(r, 0);
    }
    uint64_t all_ones_reads(size_t window, uint64_t offset) {
        std::lock_guard guard(lock_);
        auto it = all_ones_reads_.find({window, offset});
        return it == all_ones_reads_.end() ? 0 : it->second;
    }

    uint64_t read64(size_t window, uint64_t offset) override {
        if (faded(window, offset))
            return ~uint64_t(0);
        const uint64_t value = card_->read64(window, offset);
        if (value == ~uint64_t(0))
            count_all_ones(window, offset);
        return value;
    }
    void write64(size_t window, uint64_t offset, uint64_t value) override {
        if (faded(window, offset))
            ++lost_writes_;
        else
            card_->write64(window, offset, value);
    }

    void read_config(uint32_t offset, void* data, uint32_t size) const override {
        card_->read_config(offset, data, size);
    }
    std::vector<uint64_t> windows() const override { return card_->windows(); }
    uint32_t interrupt_vector() const override { return card_->interrupt_vector(); }
    bool interrupt_asserted() const override { return card_->interrupt_asserted(); }
    void set_interrupt_callback(std::function<void(bool)> callback) override {
        card_->set_interrupt_callback(std::move(callback));
    }
    bool present() const override { return card_->present(); }
    void set_presence_callback(std::function<void(bool)> callback) override {
        card_->set_presence_callback(std::move(callback));
    }
    void set_powered(bool on) override { card_->set_powered(on); }
    void attach_dma(sim::DmaPort* port) override { card_->attach_dma(port); }
    uint32_t slot() const override { return card_->slot(); }
    std::string location() const override { return card_->location(); }

private:
    bool faded(size_t window, uint64_t offset) {
        if (all_faded_)
            return true;
        std::lock_guard guard(lock_);
        return faded_.count({window, offset}) != 0;
    }
    void count_all_ones(size_t window, uint64_t offset) {
        std::lock_guard guard(lock_);
        if (auto it = all_ones_reads_.find({window, offset}); it != all_ones_reads_.end())
            ++it->second;
    }

    std::shared_ptr<sim::PciDevice> card_;
    std::mutex lock_;
    std::set<std::pair<size_t, uint64_t>> faded_;
    std::map<std::pair<size_t, uint64_t>, uint64_t> all_ones_reads_;
    std::atomic<bool> all_faded_{false};
    std::atomic<unsigned> lost_writes_{0};
};

// A machine of one card.
class OneCardMachine final : public sim::Machine {
public:
    explicit OneCardMachine(std::shared_ptr<sim::PciDevice> card) : card_(std::move(card)) {}
    std::vector<std::shared_ptr<sim::PciDevice>> devices() override { return {card_}; }

private:
    std::shared_ptr<sim::PciDevice> card_;
};

} // namespace velm::driver_test

// A DMA port for card tests: maps host pages at chosen bus addresses and records every access
// it refuses, as the kernel layer's port does.
#pragma once

#include "velm/sim/bus.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace velm::sim::test {

class TestDmaPort : public DmaPort {
public:
    struct Fault {
        uint64_t address;
        size_t size;
        bool write;
    };

    // Maps pages consecutive pages at bus (page-aligned); returns their zeroed host memory.
    uint8_t* map(uint64_t bus, size_t pages);
    void unmap(uint64_t bus, size_t pages);

    bool read(uint64_t bus_address, void* data, size_t size) override;
    bool write(uint64_t bus_address, const void* data, size_t size) override;

    std::vector<Fault> faults() const;

private:
    bool access(uint64_t bus, size_t size, bool write, uint8_t* out, const uint8_t* in);

    mutable std::mutex mutex_;
    std::map<uint64_t, uint8_t*> pages_; // bus page -> host page
    std::vector<std::unique_ptr<uint8_t[]>> storage_;
    std::vector<Fault> faults_;
};

} // namespace velm::sim::test

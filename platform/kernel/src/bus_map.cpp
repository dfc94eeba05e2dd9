#include "bus_map.h"

#include "velm/kernel/test_api.h"
#include "velm/sim/bus.h"

#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace velm::kernel {
namespace {

constexpr uint64_t kPage = 0x1000;

struct Range {
    uint64_t bus_start; // bus address of `host`
    size_t length;
    char* host;
};

struct BusMap {
    std::shared_mutex lock;           // DMA transfers hold it shared, so an unmap waits for them
    std::map<uint64_t, Range> ranges; // keyed by the bus address of the first page
    uint64_t next_page = 0x100000;    // bus page numbers are never reused
    std::mutex faults_lock;
    std::vector<test::DmaFault> faults;
};

BusMap& map() {
    static auto* m = new BusMap;
    return *m;
}

// With the lock held: the host address of a bus range, or nullptr when not all of it is mapped.
char* resolve(BusMap& m, uint64_t bus, size_t size) {
    auto it = m.ranges.upper_bound(bus);
    if (it == m.ranges.begin())
        return nullptr;
    --it;
    const Range& r = it->second;
    if (bus < r.bus_start || bus + size > r.bus_start + r.length)
        return nullptr;
    return r.host + (bus - r.bus_start);
}

class Port final : public sim::DmaPort {
public:
    explicit Port(size_t device) : device_(device) {}
    bool read(uint64_t bus, void* data, size_t size) override {
        return transfer(bus, data, size, false);
    }
    bool write(uint64_t bus, const void* data, size_t size) override {
        return transfer(bus, const_cast<void*>(data), size, true);
    }
    // A run mapped whole is one copy; otherwise page by page, so that the fault names the page.
    size_t write_pages(uint64_t bus, const void* data, size_t size, size_t page) override {
        {
            auto& m = map();
            std::shared_lock guard(m.lock);
            if (char* host = resolve(m, bus, size)) {
                std::memcpy(host, data, size);
                return size;
            }
        }
        return DmaPort::write_pages(bus, data, size, page);
    }

private:
    bool transfer(uint64_t bus, void* data, size_t size, bool write) {
        auto& m = map();
        {
            std::shared_lock guard(m.lock);
            if (char* host = resolve(m, bus, size)) {
                if (write)
                    std::memcpy(host, data, size);
                else
                    std::memcpy(data, host, size);
                return true;
            }
        }
        std::lock_guard guard(m.faults_lock);
        m.faults.push_back({device_, bus, size, write});
        return false;
    }
    size_t device_;
};

} // namespace

uint64_t bus_map(void* host, size_t length) {
    auto& m = map();
    std::unique_lock guard(m.lock);
    uint64_t offset = reinterpret_cast<uintptr_t>(host) & (kPage - 1);
    uint64_t pages = (offset + length + kPage - 1) / kPage;
    uint64_t page_bus = m.next_page * kPage;
    m.next_page += pages ? pages : 1;
    m.ranges[page_bus] = {page_bus + offset, length, static_cast<char*>(host)};
    return page_bus;
}

void bus_unmap(uint64_t bus_address) {
    auto& m = map();
    std::unique_lock guard(m.lock);
    m.ranges.erase(bus_address & ~(kPage - 1));
}

std::unique_ptr<sim::DmaPort> make_dma_port(size_t device_index) {
    return std::make_unique<Port>(device_index);
}

void bus_map_reset() {
    auto& m = map();
    std::unique_lock guard(m.lock);
    m.ranges.clear();
}

namespace test {

std::vector<DmaFault> dma_faults() {
    auto& m = map();
    std::lock_guard guard(m.faults_lock);
    return m.faults;
}

void clear_dma_faults() {
    auto& m = map();
    std::lock_guard guard(m.faults_lock);
    m.faults.clear();
}

} // namespace test
} // namespace velm::kernel

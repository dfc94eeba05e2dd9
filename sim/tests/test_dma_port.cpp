/*
 * Stands in for host memory behind the card's DMA, translating bus addresses page by page to
 * buffers that the port owns. Reads and writes share one routine that checks the whole range
 * before copying, and one mutex lets the card's thread and the test use the port together.
 */
#include "test_dma_port.h"

#include <cstring>

namespace velm::sim::test {

namespace {
constexpr uint64_t kPage = 4096;
}

uint8_t* TestDmaPort::map(uint64_t bus, size_t pages) {
    std::lock_guard lock(mutex_);
    storage_.push_back(std::make_unique<uint8_t[]>(pages * kPage));
    uint8_t* host = storage_.back().get();
    std::memset(host, 0, pages * kPage);
    for (size_t i = 0; i < pages; ++i) {
        pages_[bus + i * kPage] = host + i * kPage;
    }
    return host;
}

// Removes the translation but keeps the memory, so host pointers from map stay valid until the
// port is destroyed.
void TestDmaPort::unmap(uint64_t bus, size_t pages) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < pages; ++i) {
        pages_.erase(bus + i * kPage);
    }
}

bool TestDmaPort::access(uint64_t bus, size_t size, bool write, uint8_t* out, const uint8_t* in) {
    std::lock_guard lock(mutex_);
    // Starts at the page holding the first byte: 0x20 bytes at 0x1FF0 check pages 0x1000 and
    // 0x2000. One unmapped page refuses the access before anything is copied.
    for (uint64_t at = bus & ~(kPage - 1); at < bus + size; at += kPage) {
        if (pages_.count(at) == 0) {
            faults_.push_back({bus, size, write});
            return false;
        }
    }
    for (size_t done = 0; done < size;) {
        uint64_t at = bus + done;
        // Copies up to the next page boundary, since neighbouring bus pages may lie apart in host
        // memory. The example above takes 16 bytes, then 16 more.
        size_t n = std::min<size_t>(kPage - at % kPage, size - done);
        uint8_t* host = pages_[at & ~(kPage - 1)] + at % kPage;
        if (write) {
            std::memcpy(host, in + done, n);
        } else {
            std::memcpy(out + done, host, n);
        }
        done += n;
    }
    return true;
}

bool TestDmaPort::read(uint64_t bus_address, void* data, size_t size) {
    return access(bus_address, size, false, static_cast<uint8_t*>(data), nullptr);
}

bool TestDmaPort::write(uint64_t bus_address, const void* data, size_t size) {
    return access(bus_address, size, true, nullptr, static_cast<const uint8_t*>(data));
}

std::vector<TestDmaPort::Fault> TestDmaPort::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

} // namespace velm::sim::test

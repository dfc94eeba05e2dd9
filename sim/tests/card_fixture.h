// Drives a stepped card the way the driver does: registers through the bus interface, frame
// buffers and pointer lists in pages of a test DMA port.
#pragma once

#include "test_dma_port.h"
#include "velm/sim/machine.h"
#include "velm_regs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace velm::sim::test {

struct Buffer {
    uint64_t bus = 0;
    uint8_t* host = nullptr;
    size_t pages = 0;
};

class CardFixture {
public:
    static constexpr uint64_t kPage = VELM_DMA_PAGE_SIZE;
    static constexpr size_t kListPages = 0x40000 / kPage;

    explicit CardFixture(std::string_view description) {
        std::string error;
        machine = machine_from_description(description, error);
        EXPECT_TRUE(machine) << error;
        board = machine->board(0);
        lists_[0] = allocate(kListPages);
        lists_[1] = allocate(kListPages);
        skip_ = allocate(2);
        board->attach_dma(&port);
    }
    ~CardFixture() { board->attach_dma(nullptr); }

    uint64_t read(size_t window, uint64_t offset) { return board->read64(window, offset); }
    void write(size_t window, uint64_t offset, uint64_t value) {
        board->write64(window, offset, value);
    }
    // A read-modify-write of one field, as the driver's field functions do.
    void write_field(size_t window, uint64_t offset, unsigned first, unsigned last,
                     uint64_t field) {
        write(window, offset, velm_field_set(read(window, offset), first, last, field));
    }

    // Mapped pages at a fresh bus address, with an unmapped page after them.
    Buffer allocate(size_t pages) {
        Buffer b{next_bus_, port.map(next_bus_, pages), pages};
        next_bus_ += (pages + 1) * kPage;
        return b;
    }
    Buffer allocate_bytes(size_t bytes) { return allocate((bytes + kPage - 1) / kPage); }

    // Programs queue q of a window's channel with the pages of b: reset, list, size, address,
    // load.
    void program_queue(size_t window, unsigned q, const Buffer& b) {
        size_t count = (b.pages + 127) / 128 * 128;
        write_field(window, REG_PTRQ_CONTROL, q, q, 1);
        uint8_t* list = lists_[window].host + q * count * 8;
        for (size_t i = 0; i < count; ++i) {
            uint64_t entry = i < b.pages ? b.bus + i * kPage : skip_.bus;
            std::memcpy(list + 8 * i, &entry, 8);
        }
        write(window, REG_PTRQ_SIZE, count);
        write(window, REG_PTRQ_ADDRESS, lists_[window].bus + q * count * 8);
        write_field(window, REG_PTRQ_CONTROL, 2 + q, 2 + q, 1);
    }

    void capture(size_t window, bool on) {
        write_field(window, REG_CONTROL, VELM_CONTROL_CAPTURE_FIRST, VELM_CONTROL_CAPTURE_LAST,
                    on ? 1 : 0);
    }

    // Video parameters of channel 0: pixel format and one field per buffer.
    void video_format(unsigned format, bool fields = false) {
        write_field(0, REG_VIDEO_PARAMS, VELM_VIDEO_MODE_FIRST, VELM_VIDEO_MODE_LAST, format);
        write_field(0, REG_VIDEO_PARAMS, VELM_DMA_FORMAT, VELM_DMA_FORMAT, fields);
    }

    uint64_t status(size_t window) { return read(window, REG_IRQ_STATUS); }

    TestDmaPort port;
    std::shared_ptr<SimMachine> machine;
    std::shared_ptr<Board> board;

private:
    uint64_t next_bus_ = 0x10000000;
    Buffer lists_[2];
    Buffer skip_;
};

} // namespace velm::sim::test

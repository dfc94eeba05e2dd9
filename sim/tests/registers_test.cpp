/*
 * Pins down how the simulated card's registers behave when read and written directly, with no
 * driver in between. Each test builds its own card from a description string, provokes events
 * through the board object and reads the result back through the register windows. Together they
 * cover storage and read-only rules, the interrupt handshake, window bounds, the I2C, DMA and UART
 * models, and what survives power loss and removal. In stepped mode frames come from explicit step
 * calls, so exact counts can be expected.
 */
#include "card_fixture.h"

#include <gtest/gtest.h>

using namespace velm::sim;
using velm::sim::test::CardFixture;

namespace {

constexpr const char* kStepped = "mode=stepped standard=576i50 pattern=grey";

// What a plain write reads back as, register by register.
struct ReadBack {
    uint64_t offset;
    uint64_t written;
    uint64_t read;
};

TEST(Registers, WritesReadBackByRegisterKind) {
    CardFixture card(kStepped);
    const uint64_t all = ~uint64_t(0);
    const ReadBack table[] = {
        {REG_TEST_PATTERN, 0x0123456789ABCDEF, 0x0123456789ABCDEF},
        {REG_VIDEO_PARAMS, all, all}, // spare bits are kept for read-modify-write
        {REG_PTRQ_ADDRESS, 0x1234000, 0x1234000},
        {REG_PTRQ_SIZE, 0x80, 0x80},
        {REG_PTRQ_CONTROL, 0xF, 0},   // strobes read back 0
        {REG_RGB_LUT, 0xFF010203, 0}, // write-only
        {REG_STAT_NUM_DROP, 7, 0},    // read-only counter
        {REG_FLASH_DATA, 0x55AA, 0x55AA},
        {REG_UART_DIVISOR, all, 0xFFF}, // 12-bit divisor
    };
    // The rows share one card and run in order; the offset in the message tells which register
    // failed.
    for (const auto& row : table) {
        card.write(0, row.offset, row.written);
        EXPECT_EQ(card.read(0, row.offset), row.read) << "offset 0x" << std::hex << row.offset;
    }
    EXPECT_EQ(card.read(0, REG_FPGA_REVISION) >> 60, 1u);
    card.write(0, REG_FPGA_REVISION, 0);
    // Still nonzero after writing 0, so the revision cannot be overwritten.
    EXPECT_NE(card.read(0, REG_FPGA_REVISION), 0u);
}

TEST(Registers, ReadModifyWriteOfOneFieldKeepsTheOthers) {
    CardFixture card(kStepped);
    card.write(0, REG_CSC_G_COEFF, 0xABCD0000'0000FFFF);
    // The field starts at bit 16, so 0x123 becomes 0x01230000 in the low word, while the FFFF
    // below it and the ABCD0000 above it stay as written.
    card.write_field(0, REG_CSC_G_COEFF, VELM_CSC_G2_FIRST, VELM_CSC_G2_LAST, 0x123);
    EXPECT_EQ(card.read(0, REG_CSC_G_COEFF), 0xABCD0000'0123FFFF);

    // Outputs of the discretes register are stored; its receiver inputs cannot be written.
    card.write(0, REG_SDI_DISCRETES, ~uint64_t(0));
    uint64_t discretes = card.read(0, REG_SDI_DISCRETES);
    // The low eleven bits come back as written. Bits 32 to 35 were also written as ones but read
    // 0x7, so bit 35 still shows the receiver's own state.
    EXPECT_EQ(discretes & 0x7FF, 0x7FFu);
    EXPECT_EQ(velm_field_get(discretes, 32, 35), 0x7u); // SMPTE, locked, ANC; no data error
}

TEST(Registers, InterruptStatusClearsWrittenOnesAndKeepsLevels) {
    CardFixture card(kStepped);
    card.capture(0, true);
    card.board->step(1);           // no queue loaded: frame drop (bit 6)
    card.board->set_signal(false); // lock change (bit 1)
    card.board->set_signal(true);
    uint64_t both = velm_bit(VELM_IRQ_FRAME_DROP) | velm_bit(VELM_IRQ_SDI_LOCKED_CHANGE);
    ASSERT_EQ(card.status(0) & both, both);

    // Writing a one clears a latched bit. The lock change is left out of this value on purpose, so
    // it must survive the write.
    card.write(0, REG_IRQ_STATUS, velm_bit(VELM_IRQ_FRAME_DROP) | velm_bit(0) | velm_bit(7));
    uint64_t status = card.status(0);
    EXPECT_FALSE(status & velm_bit(VELM_IRQ_FRAME_DROP));
    EXPECT_TRUE(status & velm_bit(VELM_IRQ_SDI_LOCKED_CHANGE));
    EXPECT_TRUE(status & velm_bit(VELM_IRQ_SDI_LOCKED_RT)); // a level: writing 1 does nothing
    // Acknowledging the drop clears its status bit but leaves the drop counter at 1.
    EXPECT_EQ(card.read(0, REG_STAT_NUM_DROP), 1u);
}

TEST(Registers, LineStaysUpUntilTheEndOfServiceFindsNothingPending) {
    CardFixture card(kStepped);
    std::vector<bool> levels;
    card.board->set_interrupt_callback([&](bool up) { levels.push_back(up); });
    card.write(0, REG_IRQ_MASK, VELM_IRQ_ENABLE_CHANNEL0);
    card.board->set_signal(false);
    EXPECT_TRUE(card.board->interrupt_asserted());

    card.write(0, REG_IRQ_STATUS, velm_bit(VELM_IRQ_SDI_LOCKED_CHANGE)); // acknowledged
    // Acknowledging alone does not lower the line, even with nothing left pending; that waits for
    // the end of service.
    EXPECT_TRUE(card.board->interrupt_asserted());
    card.board->set_signal(true); // a new event before the end of the pass
    card.write(0, REG_IRQ_STATUS, velm_bit(VELM_IRQ_END_OF_SERVICE));
    // The second lock change was latched after the acknowledge, so the end of service finds it and
    // the line stays up. Without this recheck the event would be lost to a driver that waits for
    // an edge.
    EXPECT_TRUE(card.board->interrupt_asserted());
    card.write(0, REG_IRQ_STATUS, velm_bit(VELM_IRQ_SDI_LOCKED_CHANGE));
    card.write(0, REG_IRQ_STATUS, velm_bit(VELM_IRQ_END_OF_SERVICE));
    EXPECT_FALSE(card.board->interrupt_asserted());
    // Exactly one rise and one fall: the end of service that found work pending caused no extra
    // transition.
    EXPECT_EQ(levels, (std::vector<bool>{true, false}));
    // levels is destroyed before card, so the callback that refers to it has to go first.
    card.board->set_interrupt_callback(nullptr);
}

TEST(Registers, OneWindowCardHasNoSecondWindowAndInertExtraBars) {
    CardFixture card("mode=stepped device=0x0002 bars=4096,8192");
    EXPECT_EQ(card.board->windows(), (std::vector<uint64_t>{4096, 8192}));
    card.write(0, REG_IRQ_MASK, 0x1E3E);
    EXPECT_EQ(card.read(0, REG_IRQ_MASK), 0x1E3Eu);
    card.write(1, REG_IRQ_MASK, 0x1E3C); // the 8 KiB BAR holds no registers
    // The second BAR exists, so it reads 0 and its accesses are not counted as bad, unlike those
    // to an absent BAR.
    EXPECT_EQ(card.read(1, REG_IRQ_MASK), 0u);
    EXPECT_EQ(card.read(2, REG_IRQ_MASK), ~uint64_t(0));     // no such BAR
    EXPECT_EQ(card.read(0, 0x1004), ~uint64_t(0));           // outside the window
    EXPECT_EQ(card.read(0, REG_IRQ_MASK + 4), ~uint64_t(0)); // misaligned
    // This offset is 0xFFFFFFFFFFFFFFF8. Adding the 8-byte access size wraps to 0, so a bounds
    // check written as offset plus size would let it through.
    EXPECT_EQ(card.read(0, ~uint64_t(7)), ~uint64_t(0));     // far outside, aligned
    card.write(0, ~uint64_t(7), 0);
    // Five refused accesses: the read of BAR 2, the read at 0x1004, the misaligned read, and the
    // far read and write.
    EXPECT_EQ(card.board->board_counters().bad_accesses, 5u);
    // Without the UART its registers and interrupt bits stay silent.
    card.write(0, REG_UART_DATA, 'x');
    EXPECT_EQ(card.read(0, REG_UART_DIVISOR), 0u);
    EXPECT_FALSE(card.status(0) & (velm_bit(VELM_IRQ_UART_RX) | velm_bit(VELM_IRQ_UART_TX)));
}

TEST(Registers, ChannelsOfTwoWindowsAreSeparate) {
    CardFixture card(kStepped);
    card.write(0, REG_IRQ_MASK, 0x3E3E);
    card.write(1, REG_IRQ_MASK, 0x3E3C);
    EXPECT_EQ(card.read(0, REG_IRQ_MASK), 0x3E3Eu);
    EXPECT_EQ(card.read(1, REG_IRQ_MASK), 0x3E3Cu);
    // The input signal belongs to channel 0, so its loss must set nothing in the second window.
    card.board->set_signal(false);
    EXPECT_TRUE(card.status(0) & velm_bit(VELM_IRQ_SDI_LOCKED_CHANGE));
    EXPECT_FALSE(card.status(1) & velm_bit(VELM_IRQ_SDI_LOCKED_CHANGE)); // channel 0 only
    EXPECT_FALSE(card.status(1) & velm_bit(VELM_IRQ_SDI_LOCKED_RT));
}

TEST(Registers, I2cCommandsStayBusyForCountedReads) {
    CardFixture card("mode=stepped i2c-busy=3 standard=1080p24");
    auto command = [](uint16_t address, bool read, uint16_t value) {
        // Register address from bit 32 up, the operation bit set for a read, and the data in the
        // low 16 bits.
        return uint64_t(address) << 32 | (read ? velm_bit(VELM_I2C_OPERATION) : 0) | value;
    };
    card.write(0, REG_SDI_I2C, command(0x200, false, 0x3F4));
    card.write(0, REG_SDI_I2C, command(0x123, false, 1)); // ignored: still busy
    // With i2c-busy=3 three reads report busy and the fourth is clear. Time is counted in reads of
    // this register, not in clock time, so the test needs no sleeps.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(card.read(0, REG_SDI_I2C) & velm_bit(VELM_I2C_BUSY)) << i;
    }
    EXPECT_FALSE(card.read(0, REG_SDI_I2C) & velm_bit(VELM_I2C_BUSY));
    EXPECT_EQ(card.board->receiver_register(0x200), 0x3F4);
    // The command sent while busy was dropped, not queued: its register keeps 0 and the ignored
    // counter shows 1.
    EXPECT_EQ(card.board->receiver_register(0x123), 0);
    EXPECT_EQ(card.board->board_counters().i2c_ignored, 1u);

    card.write(0, REG_SDI_I2C, command(SDI_RX_REG_MODE, true, 0));
    uint64_t value = 0;
    int reads = 0;
    do {
        value = card.read(0, REG_SDI_I2C);
        ++reads;
    } while (value & velm_bit(VELM_I2C_BUSY));
    // Three busy reads plus the one that carries the data.
    EXPECT_EQ(reads, 4);
    // The mode code is in the high byte of the receiver register, and 16 stands for 1080p24 here.
    EXPECT_EQ(velm_field_get(value, VELM_I2C_READ_DATA_FIRST, VELM_I2C_READ_DATA_LAST) >> 8, 16u);

    card.board->set_i2c_stuck(true);
    // Far more than the three reads a normal command takes, so a stuck bus cannot pass for a slow
    // one.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(card.read(0, REG_SDI_I2C) & velm_bit(VELM_I2C_BUSY));
    }
}

TEST(Registers, DmaStaysBusyForCountedReadsAfterCaptureOff) {
    CardFixture card("mode=stepped dma-busy=4");
    EXPECT_FALSE(card.read(0, REG_STAT_DMA_PERF) & velm_bit(VELM_DMA_BUSY));
    card.capture(0, true);
    card.capture(0, false);
    // The countdown starts when capture is switched off: four reads show busy and the fifth is
    // idle. Before the first capture the bit was already clear.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(card.read(0, REG_STAT_DMA_PERF) & velm_bit(VELM_DMA_BUSY)) << i;
    }
    EXPECT_FALSE(card.read(0, REG_STAT_DMA_PERF) & velm_bit(VELM_DMA_BUSY));
}

TEST(Registers, UartLoopsBackThroughDataAndDivisor) {
    CardFixture card(kStepped);
    EXPECT_EQ(card.read(0, REG_UART_DIVISOR), 68u);
    card.write_field(0, REG_UART_DIVISOR, VELM_UART_DIVISOR_FIRST, VELM_UART_DIVISOR_LAST, 814);
    EXPECT_EQ(card.read(0, REG_UART_DIVISOR), 814u);
    // The transmit bit is up before anything has been sent, while the receive bit waits for data.
    EXPECT_TRUE(card.status(0) & velm_bit(VELM_IRQ_UART_TX));
    EXPECT_FALSE(card.status(0) & velm_bit(VELM_IRQ_UART_RX));

    card.write(0, REG_IRQ_MASK, velm_bit(VELM_IRQ_UART_RX));
    for (uint8_t c : {'o', 'k'}) {
        card.write(0, REG_UART_DATA, c);
    }
    EXPECT_TRUE(card.board->interrupt_asserted());
    EXPECT_TRUE(card.status(0) & velm_bit(VELM_IRQ_UART_RX));
    // Each read of the data register takes one byte from the FIFO, oldest first.
    EXPECT_EQ(card.read(0, REG_UART_DATA), uint64_t('o'));
    EXPECT_EQ(card.read(0, REG_UART_DATA), uint64_t('k'));
    // Nobody acknowledged the receive bit; it fell because the FIFO is empty. The line still needs
    // the end of service to go down.
    EXPECT_FALSE(card.status(0) & velm_bit(VELM_IRQ_UART_RX));
    card.write(0, REG_IRQ_STATUS, velm_bit(VELM_IRQ_END_OF_SERVICE));
    EXPECT_FALSE(card.board->interrupt_asserted());
}

TEST(Registers, UartPeerSeesWhatTheCardSendsAndFeedsItsFifo) {
    CardFixture card("mode=stepped uart=peer");
    card.write(0, REG_UART_DATA, 'a');
    EXPECT_EQ(card.board->uart_peer_take(), (std::vector<uint8_t>{'a'}));
    // With a peer attached the sent byte goes to the peer and does not loop back, so nothing is
    // waiting to be received.
    EXPECT_FALSE(card.status(0) & velm_bit(VELM_IRQ_UART_RX));
    const uint8_t reply[] = {'z'};
    card.board->uart_peer_send(reply);
    EXPECT_EQ(card.read(0, REG_UART_DATA), uint64_t('z'));
}

TEST(Registers, PowerOffLosesVolatileStateAndRemovalReadsAllOnes) {
    CardFixture card(kStepped);
    std::vector<bool> presence;
    card.board->set_presence_callback([&](bool p) { presence.push_back(p); });
    card.write(0, REG_TEST_PATTERN, 0x5A5A);
    card.write(0, REG_CSC_Y_COEFF, 1);
    card.board->set_powered(false);
    EXPECT_EQ(card.read(0, REG_TEST_PATTERN), ~uint64_t(0));
    card.board->set_powered(true);
    // The pattern written before the power cut is gone, so a driver has to program the card again
    // after power returns.
    EXPECT_EQ(card.read(0, REG_TEST_PATTERN), 0u);
    EXPECT_EQ(card.read(0, REG_CSC_Y_COEFF), 297u); // the converter's power-on default

    card.write(0, REG_TEST_PATTERN, 0x5A5A);
    card.board->remove();
    EXPECT_FALSE(card.board->present());
    EXPECT_EQ(card.read(0, REG_TEST_PATTERN), ~uint64_t(0));
    uint16_t vendor = 0;
    card.board->read_config(0, &vendor, 2);
    EXPECT_EQ(vendor, 0xFFFF);
    card.board->arrive();
    EXPECT_TRUE(card.board->present());
    EXPECT_EQ(card.read(0, REG_TEST_PATTERN), 0u);
    // Just the removal and the arrival were reported. The power cycle earlier in the test made no
    // presence call, so a client cannot rely on this callback to notice one.
    EXPECT_EQ(presence, (std::vector<bool>{false, true}));
    card.board->set_presence_callback(nullptr);
}

TEST(Registers, PatternMismatchCorruptsTheReadBack) {
    CardFixture card("mode=stepped fault=pattern-mismatch");
    card.write(0, REG_TEST_PATTERN, 0x1122334455667788);
    EXPECT_NE(card.read(0, REG_TEST_PATTERN), 0x1122334455667788u);
    card.board->set_pattern_mismatch(false);
    // The value is right without a second write, so the fault alters what is read and not what is
    // stored.
    EXPECT_EQ(card.read(0, REG_TEST_PATTERN), 0x1122334455667788u);
}

TEST(Registers, ConfigurationSpaceNamesTheCard) {
    CardFixture card("mode=stepped device=0x0012 windows=2 slot=7");
    uint8_t config[256];
    card.board->read_config(0, config, sizeof config);
    // Configuration space is little-endian: bytes 0x12, 0x00 give 0x0012.
    auto u16 = [&](size_t at) { return uint16_t(config[at] | config[at + 1] << 8); };
    EXPECT_EQ(u16(0x00), VELM_PCI_VENDOR_ID);
    EXPECT_EQ(u16(0x02), 0x0012);
    EXPECT_EQ(config[0x3D], 1); // INTA#
    // The first base address register, read as two halves, must not be empty.
    EXPECT_NE(u16(0x10) | u16(0x12), 0);
    EXPECT_EQ(card.board->slot(), 7u);
    EXPECT_FALSE(card.board->location().empty());
}

} // namespace

/*
 * Runs stepped cards through captures and checks the bytes, counts and status bits that they leave
 * behind. A typical test picks a pixel format, loads queues through the fixture, turns capture on,
 * steps the card by frames or audio blocks and reads the results. Expected pixels come from
 * hand-worked values or a separate converter, and frame stamps tell which frame a buffer received.
 * Status bits are cleared by writing ones, which a test does before it checks the bits of a later
 * step.
 */
#include "card_fixture.h"
#include "velm/sim/stamp.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace velm::sim;
using velm::sim::test::Buffer;
using velm::sim::test::CardFixture;

namespace {

uint64_t word_at(const uint8_t* p) {
    uint64_t w = 0;
    // Copying the bytes allows any alignment; the word comes out in host byte order.
    std::memcpy(&w, p, 8);
    return w;
}

uint16_t sample(uint64_t word, unsigned k) {
    // Sample k takes bits 10k to 10k + 9, so k runs from 0 to 5 and sample 3 is bits 30 to 39.
    return uint16_t((word >> (10 * k)) & 0x3FF);
}

// The pixel conversion of the decoder's pixel function, written out from its definition, with
// the converter's card form: default converter, unit gains, no offsets unless given.
struct Oracle {
    // The coefficients are scaled by 256, which the shift by 8 removes. A unit gain of 256
    // followed by the shift by 10 divides by 4, from ten bits to eight. Y 721 with neutral chroma
    // gives 297 * 657 >> 8 = 762, then 190.
    int y_off = 64, cr_off = 512, cb_off = 512, y1 = 297, r1 = 408, g1 = 208, g2 = 100, b1 = 516;
    int gain[3] = {256, 256, 256};
    int offset[3] = {0, 0, 0};
    std::array<uint8_t, 3> rgb(int Y, int Cb, int Cr) const {
        int y = y1 * (Y - y_off), r = Cr - cr_off, b = Cb - cb_off;
        // Offsets are added after the gain, so they count in steps of the 8-bit output. Negative
        // values round down: Y 0 gives -75, then -19, which the clamp turns into 0.
        int c[3] = {offset[0] + ((((y + r1 * r) >> 8) * gain[0]) >> 10),
                    offset[1] + ((((y - g1 * r - g2 * b) >> 8) * gain[1]) >> 10),
                    offset[2] + ((((y + b1 * b) >> 8) * gain[2]) >> 10)};
        return {uint8_t(std::clamp(c[0], 0, 255)), uint8_t(std::clamp(c[1], 0, 255)),
                uint8_t(std::clamp(c[2], 0, 255))};
    }
};

// Captures one frame (or field) into a fresh buffer through queue 0.
Buffer grab_one(CardFixture& card, size_t bytes) {
    Buffer b = card.allocate_bytes(bytes);
    card.program_queue(0, 0, b);
    card.capture(0, true);
    card.board->step(1);
    card.capture(0, false);
    EXPECT_TRUE(card.status(0) & velm_bit(VELM_IRQ_DMA1_DONE));
    // The count is in bytes and includes the padding at the end of each line.
    EXPECT_EQ(card.read(0, REG_DMA_COUNT1), bytes);
    // Without this, a second grab on the same card could pass on the done bit of the first.
    card.write(0, REG_IRQ_STATUS, ~uint64_t(0));
    return b;
}

TEST(DmaFrames, TenBitInterlacedFrameHoldsField1ThenField2InPackedWords) {
    CardFixture card("mode=stepped standard=576i50 pattern=ramp");
    card.video_format(0);
    const size_t line = 240 * 8; // ceil(720 / 3) words
    Buffer b = grab_one(card, line * 576);
    // Buffer line -> frame line: 0 -> 0, 1 -> 2, 288 -> 1, 575 -> 575; luma is 4 x frame line.
    const std::pair<size_t, unsigned> lines[] = {{0, 0}, {1, 2}, {288, 1}, {575, 575}};
    for (auto [buffer_line, frame_line] : lines) {
        uint64_t w = word_at(b.host + buffer_line * line);
        uint16_t y = uint16_t((4 * frame_line) & 0x3FF);
        EXPECT_EQ(sample(w, 0), y) << buffer_line; // Y0
        EXPECT_EQ(sample(w, 1), 512);              // Cb
        EXPECT_EQ(sample(w, 2), y);                // Y1
        EXPECT_EQ(sample(w, 3), 512);              // Cr
        EXPECT_EQ(sample(w, 4), y);
        // Six samples fill 60 bits, and the top four must be zero.
        EXPECT_EQ(w >> 60, 0u);
    }
}

TEST(DmaFrames, TenBitLineOf1280PixelsEndsInAPartWord) {
    CardFixture card("mode=stepped standard=720p50 pattern=ramp");
    card.video_format(0);
    // 426 words hold 2556 of the 2560 samples, so a 427th is needed, and the next line starts on a
    // fresh word.
    const size_t line = 427 * 8;
    Buffer b = grab_one(card, line * 720);
    uint64_t last = word_at(b.host + 5 * line + 426 * 8); // 2560 samples: 4 in the last word
    EXPECT_EQ(sample(last, 0), 20);
    EXPECT_EQ(sample(last, 3), 512);
    EXPECT_EQ(last >> 40, 0u);
    EXPECT_EQ(sample(word_at(b.host + 6 * line), 0), 24); // progressive: line i is line i
}

TEST(DmaFrames, EightBitFrameHoldsBytesY0CbY1Cr) {
    CardFixture card("mode=stepped standard=576i50 pattern=ramp");
    card.video_format(1);
    Buffer b = grab_one(card, 1440 * 576);
    const uint8_t* line289 = b.host + 289 * 1440; // frame line 3
    // Bytes are the ten-bit values divided by 4: luma 12 becomes 3 and chroma 512 becomes 128.
    EXPECT_EQ(line289[0], 3);
    EXPECT_EQ(line289[1], 128);
    EXPECT_EQ(line289[2], 3);
    EXPECT_EQ(line289[3], 128);
}

TEST(DmaFrames, RgbFrameGoesThroughTheConverterAsThePixelFunctionDoes) {
    CardFixture card("mode=stepped standard=576i50 pattern=bars");
    card.video_format(0);
    Buffer raw = grab_one(card, 1920 * 576);
    card.video_format(2);
    Buffer rgb = grab_one(card, 2160 * 576);

    Oracle oracle;
    const uint8_t* bgr = rgb.host + 150 * 2160;
    EXPECT_EQ(bgr[0], 190); // 75% white: Y 721
    EXPECT_EQ(bgr[1], 190);
    EXPECT_EQ(bgr[2], 190);
    for (unsigned x : {0u, 100u, 315u, 460u, 550u, 640u}) {
        const uint8_t* line = raw.host + 150 * 1920;
        // Two pixels share one Cb and one Cr, found from the even pixel of the pair. For x 315 the
        // pair starts at 314, so luma is sample 630 and chroma is samples 629 and 631.
        unsigned pair = x & ~1u;
        // Sample 630 is word 105, position 0.
        auto at = [&](unsigned s) { return sample(word_at(line + s / 6 * 8), s % 6); };
        auto c = oracle.rgb(at(2 * x), at(2 * pair + 1), at(2 * pair + 3));
        // The buffer stores blue, green, red, while the oracle returns red, green, blue.
        EXPECT_EQ(bgr[3 * x + 2], c[0]) << "x " << x;
        EXPECT_EQ(bgr[3 * x + 1], c[1]) << "x " << x;
        EXPECT_EQ(bgr[3 * x + 0], c[2]) << "x " << x;
    }
}

TEST(DmaFrames, RgbUsesGainsOffsetsAndTheLookupTable) {
    CardFixture card("mode=stepped standard=576i50 pattern=bars");
    // 512 is twice the unit gain.
    card.write_field(0, REG_RGB_GAIN, VELM_RED_GAIN_FIRST, VELM_RED_GAIN_LAST, 512);
    // The offset is sign and magnitude: 0x85 is bit 7 for minus and a magnitude of 5.
    card.write_field(0, REG_RGB_GAIN, VELM_GREEN_OFFSET_FIRST, VELM_GREEN_OFFSET_LAST, 0x85);
    for (uint64_t i = 0; i < 256; ++i) {
        // The top byte is the table index and the lowest byte is the blue entry; the two between
        // them map each value to itself.
        card.write(0, REG_RGB_LUT, i << 24 | i << 16 | i << 8 | (255 - i)); // blue inverted
    }
    card.write_field(0, REG_VIDEO_PARAMS, VELM_ENABLE_LUT, VELM_ENABLE_LUT, 1);
    // video_format() rewrites only its own fields of the register, so the table enable set above
    // survives.
    card.video_format(2);
    Buffer rgb = grab_one(card, 2160 * 576);
    const uint8_t* bgr = rgb.host + 150 * 2160;
    EXPECT_EQ(bgr[2], 255);       // red: 2 x 190 clipped
    EXPECT_EQ(bgr[1], 185);       // green: 190 - 5
    EXPECT_EQ(bgr[0], 255 - 190); // blue through the table
}

// A pixel format the card does not know (a register written at random) completes transfers of no
// bytes, for every pattern and in field mode too, and writes nothing.
TEST(DmaFrames, AnUnknownPixelFormatCompletesEmptyTransfers) {
    for (const char* pattern : {"bars", "grey"}) {
        CardFixture card(std::string("mode=stepped standard=576i50 pattern=") + pattern);
        for (bool fields : {false, true}) {
            // Gives format 3 in frame mode and 7 in field mode.
            card.video_format(3 + 4 * fields, fields);
            // One page is enough when no bytes are due. The fixture fills the rest of the
            // 128-entry list with its skip page, so a transfer that is too long shows in the count
            // and need not cause a fault.
            Buffer b = card.allocate(1);
            std::memset(b.host, 0xEE, CardFixture::kPage);
            card.program_queue(0, 0, b);
            card.capture(0, true);
            card.board->step(1);
            card.capture(0, false);
            EXPECT_TRUE(card.status(0) & velm_bit(VELM_IRQ_DMA1_DONE)) << pattern;
            EXPECT_EQ(card.read(0, REG_DMA_COUNT1), 0u) << pattern;
            EXPECT_EQ(b.host[0], 0xEE);
            card.write(0, REG_IRQ_STATUS, ~uint64_t(0));
        }
        EXPECT_TRUE(card.port.faults().empty());
    }
}

TEST(DmaFrames, FieldModeDeliversEachFieldWithTheFieldBit) {
    CardFixture card("mode=stepped standard=576i50 pattern=ramp");
    card.video_format(1, true);
    Buffer f1 = card.allocate_bytes(1440 * 288);
    Buffer f2 = card.allocate_bytes(1440 * 288);
    card.program_queue(0, 0, f1);
    card.program_queue(0, 1, f2);
    card.capture(0, true);
    // One step covers a whole frame, so both fields complete: field 1 through queue 0 and field 2
    // through queue 1.
    card.board->step(1);
    uint64_t status = card.status(0);
    EXPECT_TRUE(status & velm_bit(VELM_IRQ_DMA1_DONE));
    EXPECT_TRUE(status & velm_bit(VELM_IRQ_DMA2_DONE));
    EXPECT_TRUE(status & velm_bit(VELM_IRQ_FIELD_INDICATOR)); // the last was field 2
    EXPECT_EQ(card.read(0, REG_DMA_COUNT1), 1440u * 288);
    EXPECT_EQ(f1.host[10 * 1440], 20); // field 1 line 10 is frame line 20
    EXPECT_EQ(f2.host[10 * 1440], 21);
}

// Successive frames repaint only their overlays: the box moves without leaving a trail.
TEST(DmaFrames, MovingBoxLeavesNoTrailInLaterFrames) {
    CardFixture card("mode=stepped standard=1080i50");
    card.video_format(1);
    const size_t line = 3840, size = line * 1080;
    Buffer a = card.allocate_bytes(size), b = card.allocate_bytes(size);
    card.program_queue(0, 0, a);
    card.program_queue(0, 1, b);
    card.capture(0, true);
    card.board->step(2);
    // The first two frames filled a and b. Loading queue 0 again sends the third frame into a,
    // over the picture of the first.
    card.program_queue(0, 0, a);
    card.board->step(1);
    RawLayout layout{1, 1920, 1080, true, 0};
    // At this point b holds the second captured frame and a the third, hence the difference of
    // one.
    auto first = read_frame_stamp(b.host, size, layout);
    auto third = read_frame_stamp(a.host, size, layout);
    ASSERT_TRUE(first && third);
    EXPECT_EQ(*third, *first + 1);

    const uint8_t* reference = a.host + (size - line); // the last line: bars only
    unsigned box_lines = 0;
    for (size_t row = 0; row < 1080; ++row) {
        size_t frame_line = row < 540 ? 2 * row : 2 * (row - 540) + 1;
        if (frame_line >= 24 && frame_line < 24 + 56) {
            continue; // the frame number
        }
        const uint8_t* p = a.host + row * line;
        // begin and end will bracket the bytes that differ from the bars; end stays 0 when the row
        // matches.
        size_t begin = line, end = 0;
        for (size_t i = 0; i < line; ++i) {
            if (p[i] != reference[i]) {
                begin = std::min(begin, i);
                end = i + 1;
            }
        }
        if (end == 0) {
            continue;
        }
        ++box_lines;
        // The box is 64 pixels wide at two bytes a pixel. Remains of an earlier position would
        // stretch the span past 128 bytes.
        EXPECT_LE(end - begin, 2u * 64) << "line " << row;
    }
    // Counted over both fields; remains above or below the box would raise the number.
    EXPECT_EQ(box_lines, 64u);
}

TEST(DmaQueues, FramesAlternateBetweenTheTwoQueues) {
    CardFixture card("mode=stepped standard=576i50");
    card.video_format(1);
    const size_t bytes = 1440 * 576;
    Buffer a = card.allocate_bytes(bytes), b = card.allocate_bytes(bytes),
           c = card.allocate_bytes(bytes);
    card.program_queue(0, 0, a);
    card.program_queue(0, 1, b);
    card.capture(0, true);
    RawLayout layout{1, 720, 576, true, 0};

    card.board->step(1);
    // 0xC selects bits 2 and 3, the done bits of the two queues.
    EXPECT_EQ(card.status(0) & 0xC, velm_bit(VELM_IRQ_DMA1_DONE));
    // This field counts completed transfers: 1 here and 3 after the third frame.
    EXPECT_EQ(velm_field_get(card.read(0, REG_STAT_DMA_PERF), 32, 47), 1u);
    // The low half is the completion time of queue 0 and the high half that of queue 1, which is
    // why the later differences are two frames and one.
    uint64_t time1 = card.read(0, REG_STAT_DMA_TIMESTAMP) & 0xFFFFFFFF;
    card.write(0, REG_IRQ_STATUS, velm_bit(VELM_IRQ_DMA1_DONE));
    // Queue 1 still holds b for the next frame, so queue 0 is ready again before its turn comes
    // for frame 3.
    card.program_queue(0, 0, c);

    card.board->step(1);
    EXPECT_EQ(card.status(0) & 0xC, velm_bit(VELM_IRQ_DMA2_DONE));
    card.write(0, REG_IRQ_STATUS, velm_bit(VELM_IRQ_DMA2_DONE));
    card.board->step(1);
    EXPECT_EQ(card.status(0) & 0xC, velm_bit(VELM_IRQ_DMA1_DONE));
    EXPECT_EQ(velm_field_get(card.read(0, REG_STAT_DMA_PERF), 32, 47), 3u);
    uint64_t stamps = card.read(0, REG_STAT_DMA_TIMESTAMP);
    EXPECT_EQ((stamps & 0xFFFFFFFF) - time1, 80000u); // two frames of 40 ms, in microseconds
    EXPECT_EQ((stamps >> 32) - time1, 40000u);

    // Frame 1 is still in a, so reloading the queue with c took effect for frame 3.
    EXPECT_EQ(read_frame_stamp(a.host, bytes, layout), 1u);
    EXPECT_EQ(read_frame_stamp(b.host, bytes, layout), 2u);
    EXPECT_EQ(read_frame_stamp(c.host, bytes, layout), 3u);
    EXPECT_TRUE(card.port.faults().empty());
}

TEST(DmaQueues, FrameWithNoQueueLoadedIsDroppedWithoutAnInterrupt) {
    CardFixture card("mode=stepped standard=576i50");
    card.write(0, REG_IRQ_MASK, VELM_IRQ_ENABLE_CHANNEL0);
    // Only queue 0 is loaded, so the second of the two frames has nowhere to go.
    card.program_queue(0, 0, card.allocate_bytes(1920 * 576));
    card.capture(0, true);
    card.board->step(2);
    uint64_t status = card.status(0);
    EXPECT_TRUE(status & velm_bit(VELM_IRQ_DMA1_DONE));
    EXPECT_TRUE(status & velm_bit(VELM_IRQ_FRAME_DROP));
    EXPECT_EQ(card.read(0, REG_STAT_NUM_DROP), 1u);
    EXPECT_EQ(card.board->counters(0).dropped, 1u);
    // The drop bit is left set, so a quiet interrupt line shows that a drop does not raise it.
    card.write(0, REG_IRQ_STATUS, velm_bit(VELM_IRQ_DMA1_DONE) | velm_bit(31));
    EXPECT_FALSE(card.board->interrupt_asserted()); // Frame Drop alone is not enabled
}

TEST(DmaQueues, LoadLatchesTheListAddressAndCaptureOffWritesNothing) {
    CardFixture card("mode=stepped standard=576i50");
    Buffer a = card.allocate_bytes(1920 * 576);
    card.program_queue(0, 0, a);
    card.write(0, REG_PTRQ_ADDRESS, 0xDEAD000); // after the load: not used
    card.board->step(1);                        // capture off: nothing happens
    EXPECT_EQ(card.board->counters(0).completed, 0u);
    EXPECT_EQ(card.read(0, REG_PTRQ_STATUS) & 0xFF, 1u); // queue 1 loaded
    card.capture(0, true);
    card.board->step(1);
    EXPECT_EQ(card.board->counters(0).completed, 1u);
    // Completing the transfer unloads the queue.
    EXPECT_EQ(card.read(0, REG_PTRQ_STATUS) & 0xFF, 0u);
    // 0xDEAD000 lies below the first address the fixture maps, so reading a list from there would
    // be recorded as a fault.
    EXPECT_TRUE(card.port.faults().empty());
}

TEST(DmaQueues, WriteToAnUnmappedPageIsAFaultAndAnAbort) {
    CardFixture card("mode=stepped standard=576i50");
    Buffer a = card.allocate_bytes(1920 * 576);
    card.program_queue(0, 0, a);
    // Only the sixth page is taken away; the five before it can still be written.
    card.port.unmap(a.bus + 5 * 4096, 1); // as if the driver had unlocked the page
    card.capture(0, true);
    card.board->step(1);
    auto faults = card.port.faults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].address, a.bus + 5 * 4096);
    EXPECT_TRUE(faults[0].write);
    uint64_t status = card.status(0);
    EXPECT_TRUE(status & velm_bit(VELM_IRQ_DMA1_ABORT));
    EXPECT_FALSE(status & velm_bit(VELM_IRQ_DMA1_DONE));
    // The top 16 bits count aborted transfers, beside the completions in bits 32 to 47.
    EXPECT_EQ(velm_field_get(card.read(0, REG_STAT_DMA_PERF), 48, 63), 1u);
    EXPECT_EQ(card.board->counters(0).refused_dma, 1u);
}

// A fault with the status bits expected after the first and second frames. The first set is
// cleared between the steps, so the second set shows only what the second frame raised.
struct InjectedCase {
    OneShotFault fault;
    uint64_t bits_after_one;
    uint64_t bits_after_two;
};

TEST(DmaQueues, InjectedFaultsShowInTheStatusBits) {
    const uint64_t done1 = velm_bit(2), done2 = velm_bit(3);
    // With paired completions the first frame shows nothing and both done bits appear after the
    // second. In the other cases the fault touches the first frame only, and the second completes
    // through queue 1.
    const InjectedCase cases[] = {
        {OneShotFault::dma_abort, velm_bit(VELM_IRQ_DMA1_ABORT), done2},
        {OneShotFault::fifo_overrun, done1 | velm_bit(VELM_IRQ_FIFO1_OVERRUN), done2},
        {OneShotFault::paired_completions, 0, done1 | done2},
        {OneShotFault::ptrq_abort, velm_bit(VELM_IRQ_PTRQ1_ABORT), done2},
    };
    // Keeps bits 2 to 5 and 9 to 12, so other status bits cannot upset the comparison.
    const uint64_t shown = 0x1E3C;
    for (const auto& c : cases) {
        CardFixture card("mode=stepped standard=576i50 pattern=grey");
        card.program_queue(0, 0, card.allocate_bytes(1920 * 576));
        card.program_queue(0, 1, card.allocate_bytes(1920 * 576));
        card.capture(0, true);
        card.board->inject(c.fault, 0);
        card.board->step(1);
        EXPECT_EQ(card.status(0) & shown, c.bits_after_one) << int(c.fault);
        card.write(0, REG_IRQ_STATUS, c.bits_after_one);
        card.board->step(1);
        EXPECT_EQ(card.status(0) & shown, c.bits_after_two) << int(c.fault);
    }
}

TEST(DmaQueues, SteppedCardIsDeterministic) {
    // Each run builds its own card and buffers, so equal results show that neither real time nor
    // state from an earlier run gets in.
    auto run = [](std::vector<uint8_t>& bytes, uint64_t& stamps) {
        CardFixture card("mode=stepped standard=720p50");
        card.video_format(2);
        const size_t size = 3840 * 720;
        Buffer a = card.allocate_bytes(size), b = card.allocate_bytes(size);
        card.program_queue(0, 0, a);
        card.program_queue(0, 1, b);
        card.capture(0, true);
        // The queues are loaded once, so a and b take the first two frames and the other three
        // find no queue.
        card.board->step(5);
        bytes.assign(a.host, a.host + size);
        bytes.insert(bytes.end(), b.host, b.host + size);
        stamps = card.read(0, REG_STAT_DMA_TIMESTAMP);
    };
    std::vector<uint8_t> first, second;
    uint64_t stamps1 = 0, stamps2 = 0;
    run(first, stamps1);
    run(second, stamps2);
    EXPECT_EQ(stamps1, stamps2);
    EXPECT_TRUE(first == second);
}

TEST(DmaAudio, BlocksHoldTwoThousandStereoSamplesInTheAudioMode) {
    CardFixture card("mode=stepped standard=1080i50 tone=1000");
    for (unsigned bytes : {3u, 2u}) {
        // The mode bit is set for two-byte samples and clear for three-byte ones.
        card.write_field(1, REG_SDI_DISCRETES, VELM_SDI_AUDIO_MODE, VELM_SDI_AUDIO_MODE,
                         bytes == 2);
        Buffer block = card.allocate_bytes(2000 * 2 * bytes);
        card.program_queue(1, 0, block);
        card.capture(1, true);
        card.board->step_audio_blocks(1);
        card.capture(1, false);
        EXPECT_TRUE(card.status(1) & velm_bit(VELM_IRQ_DMA1_DONE));
        // The audio count is in stereo samples, not bytes: 2000 for both sizes, though the blocks
        // are 12000 and 8000 bytes long.
        EXPECT_EQ(card.read(1, REG_DMA_COUNT1), 2000u);
        card.write(1, REG_IRQ_STATUS, ~uint64_t(0));
        auto value = [&](size_t index) {
            int32_t v = 0;
            for (unsigned i = 0; i < bytes; ++i) {
                v |= int32_t(block.host[index * bytes + i]) << (8 * i);
            }
            // Moves the sample's sign bit to bit 31 and back: the two bytes 0xC000 become -16384.
            return (v << (32 - 8 * bytes)) >> (32 - 8 * bytes); // sign-extend
        };
        // The tone peaks at half of the sample range, 4194304 in 24 bits and 16384 in 16. The
        // second pass reads block 1, which starts at sample 2000, 32 samples into a 48-sample
        // cycle.
        int32_t full = bytes == 3 ? 1 << 22 : 1 << 14;
        // Block 0: sample 12 is a quarter cycle (peak); block 1: sample 4 (2004 % 48 = 36)
        // is three quarters (trough).
        size_t peak = bytes == 3 ? 12 : 4;
        int32_t left = value(2 * peak), right = value(2 * peak + 1);
        EXPECT_EQ(left, bytes == 3 ? full : -full);
        // The right channel carries the left one inverted.
        EXPECT_EQ(right, -left);
    }
}

TEST(DmaAudio, OneWindowCardHasNoAudioChannel) {
    CardFixture card("mode=stepped device=0x0002 windows=1");
    card.board->step_audio_blocks(2);
    // An audio channel with no queue loaded would count drops, so both counters must stay at zero.
    EXPECT_EQ(card.board->counters(1).completed + card.board->counters(1).dropped, 0u);
}

} // namespace

// Prepare and registration: frame sizes and pointer-list lengths per format and field mode, the
// parameters written to the card, and the rules for image buffers and the buffer-data array.
#include "dma_fixture.h"

namespace velm::driver_test {
namespace {

// Adds no set-up of its own: each test boots the board description it needs and prepares the
// channel itself.
class Prepare : public DmaTest {};

// The frame size is read from the reply, while the pointer-list length is looked up in the
// driver's DMA log line, which is why the log is sent to the debugger output.
TEST_F(Prepare, FrameSizeAndPointerListPerFormat) {
    struct Case {
        const char* board;
        UCHAR chnl, format, fields;
        ULONG frame_size, ptrq_count; // 0: refused with DmaError 102
    };
    // Sizes are whole 4096-byte pages and list lengths are multiples of 128 entries. The second
    // case is one field of 540 lines: 1920 * 3 * 540 = 3110400 bytes, rounded up to 760 pages =
    // 3112960, and 760 entries round up to 768. In the 720p50 case 427 words of 8 bytes over 720
    // lines make 2459520 bytes, so 601 pages and 640 entries.
    const Case cases[] = {
        {"board standard=1080i50", 0, 0, 0, 5529600, 1408},
        {"board standard=1080i50", 0, 2, 1, 3112960, 768},
        {"board standard=720p50", 0, 0, 0, 2461696, 640}, // ceil(1280 / 3) = 427 words a line
        {"board standard=576i50", 0, 1, 0, 831488, 256},
        {"board", 1, 0, 0, 12288, 128},
        {"board", 1, 1, 0, 8192, 128},
        {"board standard=none", 0, 0, 0, 0, 0},
    };
    set_parameter(u"LogEnabled", 1);
    set_parameter(u"LogLevel", 0x10); // DMA
    set_parameter(u"LogOutput", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.board) + " chnl " + std::to_string(c.chnl) + " format " +
                     std::to_string(c.format));
        start_machine(c.board);
        // Drops what the boot and the earlier cases wrote, so the line searched for below must
        // come from this prepare.
        clear_debugger_output();
        Reply r = prepare(c.chnl, c.format, c.fields);
        if (c.frame_size == 0) {
            EXPECT_EQ(r.error, (DWORD)ERROR_INTERNAL_ERROR);
            EXPECT_EQ(last_errors(h_).DmaError[c.chnl], (ULONG)VELM_DMA_ERROR_SDI_PARAMETERS);
        } else {
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.bytes, 8u);
            EXPECT_EQ(r.result(), 0u);
            EXPECT_EQ(r.word(4), c.frame_size);
            char line[64];
            std::snprintf(line, sizeof(line), "frameSize=0x%08X, ptrqCount=0x%08X", c.frame_size,
                          c.ptrq_count);
            EXPECT_NE(debugger_output().find(line), std::string::npos) << line;
        }
        // close takes the handle off the fixture's list, so TearDown does not close it a second
        // time; the shutdown makes way for the next round's machine.
        close(h_);
        h_ = INVALID_HANDLE_VALUE;
        kernel::test::shutdown();
    }
}

// A refused prepare leaves the channel unprepared: nothing is accepted at the earlier size.
TEST_F(Prepare, ARefusedPreparationForgetsTheEarlierFrameSize) {
    struct Case {
        const char* name;
        bool signal;
        UCHAR format;
    };
    // The first case keeps a valid format and takes the signal away; the second keeps the signal
    // and asks for format 7. Either one alone must be enough for a refusal.
    const Case cases[] = {{"no signal", false, 1}, {"unknown format", true, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_machine("board standard=576i50");
        ASSERT_TRUE(prepare(0, 1).ok);
        board()->set_signal(c.signal);
        ASSERT_TRUE(kernel::test::wait_idle(0));
        // The error is still zero here, so the one read after the refused prepare can only stem
        // from that call.
        ASSERT_EQ(last_errors(h_).DmaError[0], 0u);
        EXPECT_EQ(prepare(0, c.format).error, (DWORD)ERROR_INTERNAL_ERROR);
        EXPECT_EQ(last_errors(h_).DmaError[0], (ULONG)VELM_DMA_ERROR_SDI_PARAMETERS);
        EXPECT_EQ(add_image_buffer(0, frame_size(0)).status(), STATUS_INVALID_DEVICE_STATE);
        close(h_);
        h_ = INVALID_HANDLE_VALUE;
        kernel::test::shutdown();
    }
}

TEST_F(Prepare, WritesTheVideoAndAudioParameters) {
    start_machine("board");
    Request in(0, key_);
    in.add(UCHAR(2)).add(UCHAR(1)).add(UCHAR(1)); // RGB, interlaced, fields
    for (UCHAR discrete : {1, 0, 1, 0, 0, 1})     // Chip Reset .. Standby, IOPROC_en given 0
        in.add(discrete);
    ASSERT_TRUE(control(h_, VELMCTL_DMA_PREPARE_GRABBING, in, 8).ok);
    // 0x1A is format 2 in the low bits plus 8 and 0x10, the two flags passed as 1.
    EXPECT_EQ(board()->read64(0, REG_VIDEO_PARAMS) & 0x1F, 0x1Au);
    // The six values 1, 0, 1, 0, 0, 1 fill bits 0 to 5 in order and would make 0x25; bit 4 is set
    // although 0 was passed for it, hence 0x35.
    EXPECT_EQ(board()->read64(0, REG_SDI_DISCRETES) & 0x3F, 0x35u); // IOPROC_en stays 1

    ASSERT_TRUE(prepare(1, 1).ok); // 16-bit samples
    EXPECT_EQ(board()->read64(1, REG_SDI_DISCRETES) & velm_bit(VELM_SDI_AUDIO_MODE),
              velm_bit(VELM_SDI_AUDIO_MODE));
    // The mask 0xF00F keeps the outer four bits at each end and replaces the eight between them: 4
    // | 0xA50 gives 0xA54 here, and the other sample mode below gives 0x0F4.
    EXPECT_EQ(board()->receiver_register(SDI_RX_REG_AUDIO_CONFIG), (0x3F4 & 0xF00F) | 0xA50);
    ASSERT_TRUE(prepare(1, 0).ok);
    EXPECT_EQ(board()->read64(1, REG_SDI_DISCRETES) & velm_bit(VELM_SDI_AUDIO_MODE), 0u);
    EXPECT_EQ(board()->receiver_register(SDI_RX_REG_AUDIO_CONFIG), (0x3F4 & 0xF00F) | 0x0F0);
}

TEST_F(Prepare, ImageBuffersCountWholeFramesAndTheArrayMustMatch) {
    start_machine("board standard=576i50");
    Pending& unprepared = add_image_buffer(0, 4096);
    EXPECT_EQ(unprepared.status(), STATUS_INVALID_DEVICE_STATE);
    ASSERT_TRUE(prepare(0, 1).ok);
    ULONG fs = frame_size(0);
    // One page short of a frame is refused outright, since a buffer has to hold at least one whole
    // frame.
    EXPECT_EQ(add_image_buffer(0, fs - 4096).status(), STATUS_BUFFER_TOO_SMALL);
    ASSERT_TRUE(add_image_buffer(0, fs * 5 / 2).pending()); // two frames, the rest unused
    // The array must have exactly one record per registered frame: 3 is refused against the two
    // frames above, 2 is accepted.
    EXPECT_EQ(add_buffer_data(0, 3).status(), STATUS_INTERNAL_ERROR);
    EXPECT_EQ(last_errors(h_).DmaError[0], (ULONG)VELM_DMA_ERROR_BUFFER_DATA);
    Pending& data = add_buffer_data(0, 2);
    ASSERT_TRUE(data.pending());
    // Both frames lie in the same image buffer, so n_mdl stays 0 while n_mdl_buff counts the
    // frames inside it.
    for (ULONG n = 0; n < 2; ++n) {
        Record d = record(0, n);
        EXPECT_EQ(d.buff_index, n);
        EXPECT_EQ(d.state, (ULONG)DMA_BUFFER_FREE);
        EXPECT_EQ(d.n_mdl, 0u);
        EXPECT_EQ(d.n_mdl_buff, n);
    }
    Reply r = start(0);
    EXPECT_EQ(r.error, (DWORD)ERROR_BAD_COMMAND); // two frames are not enough
    EXPECT_EQ(last_errors(h_).DmaError[0], (ULONG)VELM_DMA_ERROR_NOT_PREPARED);
    EXPECT_TRUE(data.pending()); // the registrations stay
}

TEST_F(Prepare, RegistrationWhileGrabbingIsRefusedAndGrabbingGoesOn) {
    start_machine("board standard=576i50");
    ASSERT_TRUE(prepare(0, 1).ok);
    register_ring(0, 3);
    ASSERT_TRUE(start(0).ok);
    ASSERT_TRUE(start(0).ok); // a second start changes nothing
    EXPECT_EQ(add_image_buffer(0, frame_size(0)).status(), STATUS_INVALID_DEVICE_STATE);
    EXPECT_EQ(last_errors(h_).DmaError[0], (ULONG)VELM_DMA_ERROR_NOT_PREPARED);
    // The refused registration left an error code behind but must not disturb the running channel,
    // so both frames still complete and one can be locked.
    step(2);
    EXPECT_EQ(board()->counters(0).completed, 2u);
    EXPECT_TRUE(lock(0).ok);
}

TEST_F(Prepare, APreparationEndsTheEarlierRegistrations) {
    start_machine("board standard=576i50");
    ASSERT_TRUE(prepare(0, 1).ok);
    register_ring(0, 3);
    // The other format changes the frame size, so buffers divided up for the old one no longer
    // apply. Their requests end with success, not as cancelled.
    ASSERT_TRUE(prepare(0, 2).ok);
    EXPECT_TRUE(registrations_ended(0, STATUS_SUCCESS));
}

TEST_F(Prepare, ASecondArrayRegistrationCancelsTheFirst) {
    start_machine("board standard=576i50");
    ASSERT_TRUE(prepare(0, 1).ok);
    register_ring(0, 3);
    Pending& first = add_buffer_data(0, 3); // replaced below
    Pending& second = add_buffer_data(0, 3);
    EXPECT_EQ(first.status(), STATUS_CANCELLED);
    EXPECT_TRUE(second.pending());
    // The start succeeds without registering image buffers again: replacing the array leaves them
    // in place.
    ASSERT_TRUE(start(0).ok);
    step(1);
    EXPECT_EQ(record(0, 0).state, (ULONG)DMA_BUFFER_DMA_DONE); // the second array is the one
}

} // namespace
} // namespace velm::driver_test

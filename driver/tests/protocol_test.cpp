// The request protocol end to end: sizes of every code, unknown codes, the parts that answer
// "not supported", and the board information requests.
#include "driver_fixture.h"

namespace velm::driver_test {
namespace {

// Every test starts with one booted board, an open handle and a fresh key that owns no flags until
// set_mask gives it some.
class Protocol : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        boot("board");
        h_ = open_board();
        key_ = new_key(h_);
    }
    HANDLE h_ = INVALID_HANDLE_VALUE;
    ULONG key_ = 0;
};

TEST_F(Protocol, EveryCodeRefusesShortBuffersAndChangesNothing) {
    // A key that owns every flag, so that no access check hides a size check.
    ASSERT_TRUE(set_mask(h_, key_, VELM_ACCESS_DMA0 | VELM_ACCESS_TESTER | VELM_ACCESS_UART).ok);
    // Kept for comparison at the end: a write request that slipped past the size check would carry
    // all ones and could alter this register.
    ULONG64 pattern = board()->read64(0, REG_TEST_PATTERN);
    // Each code's table minimums hold wherever the routing takes it: the dispatcher, or the queue
    // or part it passes the request on to.
    for (const auto& info : velm_ioctls) {
        const DWORD in_min = info.in_min, out_min = info.out_min;
        SCOPED_TRACE(info.name);
        // A whole buffer of requests that carry a mask or a value: all ones.
        Request full(0, key_);
        // At least 5 bytes, so the channel and key stay whole. Only the bytes behind them are
        // overwritten with 0xFF, which keeps the key valid and leaves size as the sole reason to
        // refuse.
        full.resize(std::max<DWORD>(in_min, 5));
        std::vector<uint8_t> body(full.data(), full.data() + full.size());
        std::fill(body.begin() + 5, body.end(), 0xFF);
        // A code without a minimum has no shorter buffer to try, and 0 - 1 would wrap to a huge
        // length. The output buffer is large enough here, so the refusal can only be due to the
        // input.
        if (in_min > 0) {
            Reply r = control(h_, info.code, body.data(), in_min - 1, std::max<DWORD>(out_min, 4));
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, (DWORD)ERROR_INSUFFICIENT_BUFFER);
        }
        // The reverse: the input is complete and the output is one byte short.
        if (out_min > 0) {
            Reply r = control(h_, info.code, body.data(), in_min, out_min - 1);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, (DWORD)ERROR_INSUFFICIENT_BUFFER);
        }
    }
    EXPECT_EQ(mask_of(h_, key_), VELM_ACCESS_DMA0 | VELM_ACCESS_TESTER | VELM_ACCESS_UART);
    // A refusal for size leaves no trace in the last errors either; all of them must still be
    // zero.
    VELM_LAST_ERRORS errors = last_errors(h_);
    VELM_LAST_ERRORS none{};
    EXPECT_EQ(std::memcmp(&errors, &none, sizeof(none)), 0);
    EXPECT_EQ(board()->read64(0, REG_TEST_PATTERN), pattern);
}

TEST_F(Protocol, UnknownCodesAreInvalidRequests) {
    const ULONG codes[] = {
        VELM_CTL(0x988, METHOD_OUT_DIRECT),          // a snap formed for channel 1
        CTL_CODE(FILE_DEVICE_SERIAL_PORT, 33, 0, 0), // serial get/set configuration
        CTL_CODE(FILE_DEVICE_SERIAL_PORT, 34, 0, 0), VELM_CTL(0x7FF, METHOD_BUFFERED),
        CTL_CODE(FILE_DEVICE_UNKNOWN, 0x810, 0, 0),
    };
    for (ULONG code : codes) {
        // A valid key and roomy buffers, so that the code itself is the only thing wrong.
        Reply r = control(h_, code, Request(0, key_), 64);
        EXPECT_FALSE(r.ok) << std::hex << code;
        EXPECT_EQ(r.error, (DWORD)ERROR_INVALID_FUNCTION) << std::hex << code;
    }
}

TEST_F(Protocol, LockOnAStoppedChannelAnswersStopped) {
    ASSERT_TRUE(set_mask(h_, key_, VELM_ACCESS_DMA0).ok);
    // The key owns channel 0, so the answer comes from the channel's state and not from the access
    // check.
    Reply r = control(h_, VELMCTL_DMA_LOCK_BUFFER, Request(0, key_), 49);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, (DWORD)ERROR_BAD_COMMAND); // STATUS_INVALID_DEVICE_STATE
    EXPECT_EQ(last_errors(h_).DmaError[0], (ULONG)VELM_DMA_ERROR_STOPPED);
}

TEST_F(Protocol, BoardInformation) {
    Reply caps = control(h_, VELMCTL_GET_CAPS, Request(0, key_), 12);
    ASSERT_TRUE(caps.ok);
    EXPECT_EQ(caps.bytes, 12u);
    // Replies begin with a four-byte result, so the data starts at offset 4. Here 4 + 8 bytes make
    // the 12.
    EXPECT_EQ(caps.qword(4), VELM_CAPS_UART);

    Reply guid = control(h_, VELMCTL_GET_INTERFACE_GUID, nullptr, 0, 20);
    ASSERT_TRUE(guid.ok);
    EXPECT_EQ(guid.bytes, 20u);
    EXPECT_EQ(std::memcmp(guid.out.data() + 4, &GUID_DEVINTERFACE_VELM, 16), 0);

    Reply versions = control(h_, VELMCTL_GET_VERSIONS, nullptr, 0, 28);
    ASSERT_TRUE(versions.ok);
    EXPECT_EQ(versions.bytes, 28u);
    ULONG64 fpga = board()->read64(0, REG_FPGA_REVISION);
    // The revision register is split: its top four bits go into the first word and its low 32 bits
    // into the second. 0x1000000000020103 gives 1 and 0x00020103.
    EXPECT_EQ(versions.word(4), (ULONG)(fpga >> 60));
    EXPECT_EQ(versions.word(8), (ULONG)fpga);
    EXPECT_EQ(versions.word(12), 0u);
    EXPECT_EQ(versions.word(16), 1u);
    EXPECT_EQ(versions.word(20), 2u);
    EXPECT_EQ(versions.word(24), 99u);

    Reply slot = control(h_, VELMCTL_GET_SLOT_INFO, Request(0, key_), 520);
    ASSERT_TRUE(slot.ok);
    EXPECT_EQ(slot.word(4), board()->slot());
    // Reads up to the terminator, so the text must be zero-terminated within the reply.
    std::u16string text(reinterpret_cast<const char16_t*>(slot.out.data() + 8));
    std::string location = board()->location();
    EXPECT_EQ(text, std::u16string(location.begin(), location.end()));

    Reply size = control(h_, VELMCTL_LEARN_FRAME_SIZE, Request(0, key_), 12);
    ASSERT_TRUE(size.ok);
    EXPECT_EQ(size.word(4), 1920u);
    EXPECT_EQ(size.word(8), 1080u);

    Reply locked = control(h_, VELMCTL_GET_SDI_REALTIME_STATUS, Request(0, key_), 5);
    ASSERT_TRUE(locked.ok);
    EXPECT_EQ(locked.bytes, 5u);
    EXPECT_EQ(locked.out[4], 1);
    // The status follows the signal itself: the next request must answer 0 with nothing else done
    // in between.
    board()->set_signal(false);
    EXPECT_EQ(control(h_, VELMCTL_GET_SDI_REALTIME_STATUS, Request(0, key_), 5).out[4], 0);
}

TEST_F(Protocol, LastErrorAnswersFourOrSixWords) {
    Client other = client();
    ASSERT_TRUE(set_mask(h_, key_, VELM_ACCESS_DMA0).ok);
    // Fails because the first key already owns the flag, which records the error that the replies
    // below must show.
    EXPECT_FALSE(set_mask(other.handle, other.key, VELM_ACCESS_DMA0).ok);
    struct Case {
        DWORD size, bytes;
    };
    // Sizes are the buffer offered and the bytes returned. 20 is the result and four words, 28 the
    // result and six. A buffer of 24 has room for five words but still gets four, and one of 40
    // gets no more than 28.
    for (Case c : {Case{24, 20}, Case{20, 20}, Case{28, 28}, Case{40, 28}}) {
        Reply r = control(h_, VELMCTL_GET_LAST_ERROR, nullptr, 0, c.size);
        ASSERT_TRUE(r.ok) << c.size;
        EXPECT_EQ(r.bytes, c.bytes) << c.size;
        EXPECT_EQ(r.result(), 0u);
        // The same error is expected in all four rounds, so reading it must not clear it.
        EXPECT_EQ(r.word(4), (ULONG)VELM_ERROR_FLAG_OWNED);
    }
}

TEST_F(Protocol, BoardHandleReadsAndWritesNothing) {
    char buffer[16];
    // Starts at a value the calls must replace, so a count left untouched would show.
    DWORD bytes = 99;
    EXPECT_TRUE(ReadFile(h_, buffer, sizeof(buffer), &bytes, nullptr));
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(WriteFile(h_, buffer, sizeof(buffer), &bytes, nullptr));
    EXPECT_EQ(bytes, 0u);
}

// Boots a board with its own description, which the Protocol fixture cannot do since it has
// already booted one in SetUp.
class SlotText : public DriverTest {};

TEST_F(SlotText, LongerThan127CharactersIsCutAndTerminated) {
    std::string location(200, 'x');
    // A running alphabet instead of one repeated letter, so text cut from the wrong place would
    // differ.
    for (size_t i = 0; i < location.size(); i++)
        location[i] = (char)('a' + i % 26);
    boot("board location=" + location);
    HANDLE h = open_board();
    Reply slot = control(h, VELMCTL_GET_SLOT_INFO, Request(0, new_key(h)), 520);
    ASSERT_TRUE(slot.ok);
    std::u16string text(reinterpret_cast<const char16_t*>(slot.out.data() + 8));
    // The string ends at the first zero, so a length of 127 also proves that a terminator follows
    // the last character.
    EXPECT_EQ(text.size(), 127u);
    EXPECT_EQ(text, std::u16string(location.begin(), location.begin() + 127));
}

} // namespace
} // namespace velm::driver_test

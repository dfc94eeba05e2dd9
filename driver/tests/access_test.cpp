// Instance keys and access flags: the mask walk, owners, keys bound to the handle that obtained
// them, the open-card request that holds a client's flags, and the UART flag.
#include "driver_fixture.h"

namespace velm::driver_test {
namespace {

class Access : public DriverTest {};

TEST_F(Access, KeysAreConsecutiveAndSharedByTheBoards) {
    boot("board; board");
    HANDLE a = open_board(0), b = open_board(1);
    // The third key comes from the other board yet continues the sequence, so the counter belongs
    // to the driver and not to a device.
    ULONG k1 = new_key(a), k2 = new_key(a), k3 = new_key(b);
    EXPECT_EQ(k2, k1 + 1);
    EXPECT_EQ(k3, k2 + 1);
    // Neither value may be handed out as a key: key 0 queries the unowned bits, and VELM_KEY_NONE
    // is what a request for a new key carries.
    for (ULONG k : {k1, k2, k3})
        EXPECT_TRUE(k != 0 && k != VELM_KEY_NONE);
}

TEST_F(Access, AHandleHoldsSixteenKeys) {
    boot("board");
    HANDLE h = open_board();
    for (int i = 0; i < 16; i++)
        new_key(h);
    // The seventeenth key on one handle is refused, while a fresh handle still gets one, so the
    // limit counts per handle.
    Reply r = control(h, VELMCTL_GET_HANDLE, Request(0, VELM_KEY_NONE), 8);
    EXPECT_EQ(r.error, (DWORD)ERROR_NO_SYSTEM_RESOURCES);
    EXPECT_NE(new_key(open_board()), 0u);
}

TEST_F(Access, WalkStopsAtTheFirstFailureAndKeepsTheLowerBits) {
    // With one window there is no second channel, which makes VELM_ACCESS_DMA1 the flag that
    // fails.
    boot("board windows=1");
    Client c = client();
    Reply r = set_mask(c.handle, c.key, VELM_ACCESS_DMA0 | VELM_ACCESS_DMA1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, (DWORD)ERROR_NOT_SUPPORTED);
    // Read before the mask query, which would reset the error. The grant of DMA0 made before the
    // failure is not rolled back.
    EXPECT_EQ(last_errors(c.handle).MainError[0], (ULONG)VELM_ERROR_FLAG_NOT_SUPPORTED);
    EXPECT_EQ(mask_of(c.handle, c.key), VELM_ACCESS_DMA0);
    EXPECT_EQ(last_errors(c.handle).MainError[0], 0u); // the mask query clears it

    r = set_mask(c.handle, c.key, 0x2);
    EXPECT_EQ(r.error, (DWORD)ERROR_NOT_SUPPORTED);
}

TEST_F(Access, SecondKeyIsDeniedAFlagAnotherKeyOwns) {
    boot("board");
    Client first = client(VELM_ACCESS_DMA0 | VELM_ACCESS_DMA1);
    Client second = client();
    // The last argument is the channel the request names. It decides where the error is filed, so
    // MainError[1] is set and MainError[0] stays 0 although the flag is the same for both.
    Reply r = set_mask(second.handle, second.key, VELM_ACCESS_DMA1, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, (DWORD)ERROR_ACCESS_DENIED);
    VELM_LAST_ERRORS e = last_errors(second.handle);
    EXPECT_EQ(e.MainError[1], (ULONG)VELM_ERROR_FLAG_OWNED);
    EXPECT_EQ(e.MainError[0], 0u);
    EXPECT_EQ(mask_of(first.handle, first.key), VELM_ACCESS_DMA0 | VELM_ACCESS_DMA1);
}

TEST_F(Access, MaskZeroReleasesAndKeyZeroSeesTheUnownedBits) {
    boot("board");
    Client c = client(VELM_ACCESS_DMA0 | VELM_ACCESS_TESTER | VELM_ACCESS_BIT0);
    // Key 0 is answered with the complement of all owned bits, here everything but the three flags
    // just granted. Once they are released the answer is all ones.
    EXPECT_EQ(mask_of(c.handle, 0), ~(VELM_ACCESS_DMA0 | VELM_ACCESS_TESTER | VELM_ACCESS_BIT0));
    Reply r = set_mask(c.handle, c.key, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.result(), 0u);
    EXPECT_EQ(mask_of(c.handle, c.key), 0u);
    EXPECT_EQ(mask_of(c.handle, 0), 0xFFFFFFFFu);
}

// Owner requests name a key; one obtained on another handle acts like a key without the flag.
TEST_F(Access, KeysActOnlyOnTheHandleThatObtainedThem) {
    boot("board");
    // The key does hold flags, so the refusals below come from the handle it is used on and not
    // from a missing grant.
    Client owner = client(VELM_ACCESS_DMA0 | VELM_ACCESS_TESTER);
    HANDLE other = open_board();
    ULONG key = owner.key;
    struct Case {
        const char* name;
        ULONG code;
        Request in;
        DWORD out;
    };
    // Each case pairs a request with the payload and answer size it takes, so that the key check
    // is what refuses it rather than a length check.
    const Case cases[] = {
        {"set mask", VELMCTL_SET_ACCESS_MASK, Request(0, key).add(VELM_ACCESS_DMA0), 4},
        {"camera event", VELMCTL_SET_CAMERA_EVENT, Request(0, key).add(ULONG64(0)), 4},
        {"DMA queue", VELMCTL_DMA_STOP_GRABBING, Request(0, key), 4},
        {"lock", VELMCTL_DMA_LOCK_BUFFER, Request(0, key), 49},
        {"free", VELMCTL_DMA_FREE_BUFFER, Request(0, key).add(ULONG(0)), 4},
        {"read register", VELMCTL_READ_MEMORY, Request(0, key).add(ULONG64(0)), 12},
        {"write register", VELMCTL_WRITE_MEMORY, Request(0, key).add(ULONG64(0)).add(ULONG64(1)),
         4},
        {"open card", VELMCTL_OPEN_CARD, Request(0, key), 4},
    };
    for (const auto& c : cases) {
        Reply r = control(other, c.code, c.in, c.out);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error, (DWORD)ERROR_ACCESS_DENIED) << c.name;
        // The refusal is recorded on the device as well as returned, and is filed under channel 0,
        // which every case names.
        EXPECT_EQ(last_errors(other).MainError[0], (ULONG)VELM_ERROR_ACCESS_DENIED) << c.name;
    }
    // Requests that only read are answered for any key.
    EXPECT_EQ(mask_of(other, key), VELM_ACCESS_DMA0 | VELM_ACCESS_TESTER);
    EXPECT_TRUE(control(other, VELMCTL_GET_CAPS, Request(0, key), 12).ok);
    // The owner still holds its flags and may use them.
    EXPECT_EQ(mask_of(owner.handle, key), VELM_ACCESS_DMA0 | VELM_ACCESS_TESTER);
    // A register read was among the refused requests; it succeeds here with the same key, which
    // leaves the handle as the only difference.
    EXPECT_TRUE(read_register(owner.handle, key, REG_FPGA_REVISION).ok);
}

TEST_F(Access, FrameMemoryNeedsAHandleWhoseKeyOwnsTheChannel) {
    boot("board");
    Client owner = client(VELM_ACCESS_DMA0);
    Client other = client(VELM_ACCESS_DMA1);
    // These requests carry no input and so no key. The driver has to go by the keys obtained on
    // the handle, and the channel is part of the control code.
    Reply r = control(other.handle, VELMCTL_DMA_SET_IMAGE_BUFFER_0, nullptr, 0, 4096);
    EXPECT_EQ(r.error, (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(last_errors(other.handle).MainError[0], (ULONG)VELM_ERROR_ACCESS_DENIED);
    r = control(other.handle, VELMCTL_DMA_SNAP_IMAGE_0, nullptr, 0, 4096);
    EXPECT_EQ(r.error, (DWORD)ERROR_ACCESS_DENIED);
    // Past the access check the request reaches the DMA part: nothing is prepared.
    r = control(owner.handle, VELMCTL_DMA_SET_IMAGE_BUFFER_0, nullptr, 0, 4096);
    EXPECT_EQ(r.error, (DWORD)ERROR_BAD_COMMAND);
    // This handle's key owns channel 1, so the request passes the access check and fails later
    // with a different error.
    r = control(other.handle, VELMCTL_DMA_SET_BUFFER_DATA_1, nullptr, 0, 4096);
    EXPECT_EQ(r.error, (DWORD)ERROR_INTERNAL_ERROR);
}

TEST_F(Access, DmaQueueRequestsNeedTheChannelsFlag) {
    boot("board");
    Client c = client(VELM_ACCESS_DMA0);
    // The request names channel 1 while the key owns only channel 0's flag, hence the error in
    // MainError[1].
    Reply r = control(c.handle, VELMCTL_DMA_STOP_GRABBING, Request(1, c.key), 4);
    EXPECT_EQ(r.error, (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(last_errors(c.handle).MainError[1], (ULONG)VELM_ERROR_ACCESS_DENIED);
    ASSERT_TRUE(set_mask(c.handle, c.key, VELM_ACCESS_DMA0 | VELM_ACCESS_DMA1).ok);
    r = control(c.handle, VELMCTL_DMA_STOP_GRABBING, Request(1, c.key), 4);
    EXPECT_TRUE(r.ok) << r.error; // forwarded to the channel's DMA queue
}

TEST_F(Access, ClosingTheHandleEndsTheOpenCardRequestAndFreesTheFlags) {
    boot("board");
    Client first = client(VELM_ACCESS_DMA0 | VELM_ACCESS_TESTER);
    // Overlapped, so that the open-card request can stay pending while the test goes on.
    HANDLE overlapped = open_board(0, FILE_FLAG_OVERLAPPED);
    ULONG key = new_key(overlapped);
    ASSERT_TRUE(set_mask(overlapped, key, VELM_ACCESS_DMA1).ok);
    OpenCard open(overlapped, key);
    EXPECT_TRUE(open.pending());
    // A zero wait only samples the state: the request must still be held before the handle is
    // closed.
    EXPECT_FALSE(open.ended(0));
    close(overlapped);
    // The request ends through cancellation when its handle closes, which may take a moment, so
    // the wait has a generous bound.
    EXPECT_TRUE(open.ended(10000));
    EXPECT_EQ(open.status(), STATUS_CANCELLED);
    // Its flag is free; the other client's flags stay.
    EXPECT_TRUE(
        set_mask(first.handle, first.key, VELM_ACCESS_DMA0 | VELM_ACCESS_TESTER | VELM_ACCESS_DMA1)
            .ok);
}

TEST_F(Access, CancellingTheOpenCardRequestFreesTheFlags) {
    boot("board");
    HANDLE h = open_board(0, FILE_FLAG_OVERLAPPED);
    ULONG key = new_key(h);
    ASSERT_TRUE(set_mask(h, key, VELM_ACCESS_DMA0).ok);
    OpenCard open(h, key);
    ASSERT_TRUE(open.pending());
    // Cancels just this one request and leaves the handle open, so the flags are seen to go with
    // the request and not with the handle.
    ASSERT_TRUE(CancelIoEx(h, open.overlapped()));
    DWORD bytes;
    // Waits for the cancelled request to finish; without that the mask query below could run
    // before the flags are released.
    EXPECT_FALSE(GetOverlappedResult(h, open.overlapped(), &bytes, TRUE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_OPERATION_ABORTED);
    EXPECT_EQ(mask_of(h, key), 0u);
}

// The end of an open-card request gives its key's flags back, so a handle may not hold one for
// a key obtained elsewhere: closing it leaves the owner's flags alone.
TEST_F(Access, OpenCardWithAnotherHandlesKeyIsRefused) {
    boot("board");
    Client owner = client(VELM_ACCESS_DMA0 | VELM_ACCESS_TESTER);
    HANDLE other = open_board(0, FILE_FLAG_OVERLAPPED);
    OpenCard open(other, owner.key);
    // The request must fail at once instead of pending, and the error code is read before another
    // call can replace it.
    EXPECT_FALSE(open.pending());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(last_errors(other).MainError[0], (ULONG)VELM_ERROR_ACCESS_DENIED);
    // Had the handle held the request, closing it would have released the owner's flags, which the
    // next line rules out.
    close(other);
    EXPECT_EQ(mask_of(owner.handle, owner.key), VELM_ACCESS_DMA0 | VELM_ACCESS_TESTER);
}

TEST_F(Access, UartFlagIsGrantableAndKeyZeroNeverPasses) {
    boot("board");
    Client c = client();
    // The key is valid and the flag is free, but nobody has granted it yet, so the request is
    // denied.
    Reply r = control(c.handle, VELMCTL_UART_FLUSH_RX, Request(0, c.key), 4);
    EXPECT_EQ(r.error, (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(last_errors(c.handle).MainError[0], (ULONG)VELM_ERROR_ACCESS_DENIED);
    r = control(c.handle, VELMCTL_UART_FLUSH_RX, Request(0, 0), 4); // the unowned flag's owner
    EXPECT_EQ(r.error, (DWORD)ERROR_ACCESS_DENIED);
    ASSERT_TRUE(set_mask(c.handle, c.key, VELM_ACCESS_UART).ok);
    EXPECT_EQ(mask_of(c.handle, c.key), VELM_ACCESS_UART);
    // The same request as the first one; only the grant in between differs.
    r = control(c.handle, VELMCTL_UART_FLUSH_RX, Request(0, c.key), 4);
    EXPECT_TRUE(r.ok) << r.error; // past the check, at the UART
}

TEST_F(Access, UartRequestsOnACardWithoutUartAreNotSupported) {
    boot("board device=0x0002");
    Client c = client();
    // A valid key, zero and no key get the same error, so the missing UART is noticed before the
    // key is looked at. No channel error is recorded either.
    for (ULONG key : {c.key, 0u, VELM_KEY_NONE}) {
        Reply r = control(c.handle, VELMCTL_GET_UART_BR, Request(0, key), 12);
        EXPECT_EQ(r.error, (DWORD)ERROR_NOT_SUPPORTED);
    }
    EXPECT_EQ(last_errors(c.handle).MainError[0], 0u);
}

} // namespace
} // namespace velm::driver_test

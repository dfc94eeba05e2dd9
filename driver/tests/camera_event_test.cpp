// Camera events: one registration per key and channel, every registered event of the channel
// signalled on a lock change, a client's close releasing only its own events, and no reference
// kept by a registration request once it has ended.
#include "driver_fixture.h"

#include "velm/win32/object.h"

#include <memory>

namespace velm::driver_test {
namespace {

// Each test starts with a booted board. The events made by new_event() are kept in one list so
// that lock_change() can clear them all and TearDown() can close them.
class CameraEvents : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        boot("board");
    }
    void TearDown() override {
        for (HANDLE e : events_)
            CloseHandle(e);
        DriverTest::TearDown();
    }
    HANDLE new_event() {
        // Manual reset, initially unset: an event stays signalled after a wait, so lock_change()
        // can wait on one and is_set() can still find it set afterwards.
        HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        events_.push_back(e);
        return e;
    }
    static Reply register_event(const Client& c, HANDLE event, UCHAR chnl = 0) {
        // The handle is widened to 64 bits, so the request has the same size whatever the pointer
        // width.
        return control(c.handle, VELMCTL_SET_CAMERA_EVENT,
                       Request(chnl, c.key).add((ULONG64)(uintptr_t)event), 4);
    }
    // Loses or regains the input and waits until the DPC has signalled `witness`.
    void lock_change(bool signal, HANDLE witness) {
        // Manual-reset events keep their state, so all are cleared before the change. One found
        // set afterwards was signalled by this change and not by an earlier one.
        for (HANDLE e : events_)
            ResetEvent(e);
        board()->set_signal(signal);
        EXPECT_EQ(WaitForSingleObject(witness, 10000), (DWORD)WAIT_OBJECT_0);
        // The witness proves only its own signal. Waiting for the driver to go idle lets the
        // remaining events be signalled too, so a later is_set() does not look too early.
        EXPECT_TRUE(kernel::test::wait_idle(0));
    }
    // A zero timeout polls without blocking, and the manual-reset event stays set.
    static bool is_set(HANDLE e) { return WaitForSingleObject(e, 0) == WAIT_OBJECT_0; }

    std::vector<HANDLE> events_;
};

TEST_F(CameraEvents, EveryRegistrationOfTheChannelIsSignalled) {
    Client a = client(), b = client();
    HANDLE ea = new_event(), eb = new_event();
    Reply r = register_event(a, ea);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.result(), 0u);
    ASSERT_TRUE(register_event(b, eb).ok);
    // The two events swap roles: the loss waits on ea and checks eb, the return waits on eb and
    // checks ea. Both are thus seen signalled in both directions.
    lock_change(false, ea);
    EXPECT_TRUE(is_set(eb));
    lock_change(true, eb);
    EXPECT_TRUE(is_set(ea));
}

TEST_F(CameraEvents, ASetReplacesOnlyTheSameKeysEvent) {
    Client a = client(), b = client();
    HANDLE ea = new_event(), ea2 = new_event(), eb = new_event();
    ASSERT_TRUE(register_event(a, ea).ok);
    ASSERT_TRUE(register_event(b, eb).ok);
    ASSERT_TRUE(register_event(a, ea2).ok);
    // b registered between a's two sets, so its event also shows that replacing a's event left b's
    // in place.
    lock_change(false, eb);
    EXPECT_TRUE(is_set(ea2));
    EXPECT_FALSE(is_set(ea));
}

TEST_F(CameraEvents, ClosingAClientReleasesOnlyItsOwnEvents) {
    // Overlapped, so that the open-card request below can stay pending while the handle is closed.
    HANDLE pending = open_board(0, FILE_FLAG_OVERLAPPED);
    Client a{pending, new_key(pending)};
    Client b = client();
    HANDLE ea = new_event(), eb = new_event();
    ASSERT_TRUE(register_event(a, ea).ok);
    ASSERT_TRUE(register_event(b, eb).ok);
    OpenCard open(pending, a.key);
    EXPECT_TRUE(open.pending());
    close(pending); // cancels the open-card request
    EXPECT_EQ(open.status(), STATUS_CANCELLED);
    // Waiting on eb shows that b's registration survived the close and that the change was
    // delivered, which gives the unset ea its meaning.
    lock_change(false, eb);
    EXPECT_FALSE(is_set(ea));
}

TEST_F(CameraEvents, AHandleThatIsNotAnEventUnregistersTheKey) {
    Client a = client(), witness = client();
    HANDLE ea = new_event(), ew = new_event();
    ASSERT_TRUE(register_event(a, ea).ok);
    ASSERT_TRUE(register_event(witness, ew).ok);
    // Three kinds of bad handle: a value that names no event, null, and a valid handle to the
    // board instead of an event. ea is registered only for the first; the later rounds show that
    // the error is the same with nothing left to remove.
    for (HANDLE bad : {(HANDLE)(uintptr_t)0x7FFF0, (HANDLE) nullptr, a.handle}) {
        Reply r = register_event(a, bad);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, (DWORD)ERROR_INVALID_HANDLE);
        EXPECT_EQ(last_errors(a.handle).MainError[0], (ULONG)VELM_ERROR_EVENT_REFERENCE);
    }
    lock_change(false, ew);
    EXPECT_FALSE(is_set(ea));
}

TEST_F(CameraEvents, AnotherHandlesKeyCannotRegister) {
    Client a = client();
    HANDLE other = open_board();
    // The key is valid but was made on a's handle; sending it through another handle must be
    // refused.
    Reply r = control(other, VELMCTL_SET_CAMERA_EVENT,
                      Request(0, a.key).add((ULONG64)(uintptr_t)new_event()), 4);
    EXPECT_EQ(r.error, (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(last_errors(other).MainError[0], (ULONG)VELM_ERROR_ACCESS_DENIED);
}

// Every way a registration request ends gives its reference to the event back: an event the
// client then closes is gone, not kept alive by the kernel.
TEST_F(CameraEvents, AnEndedRequestKeepsNoReferenceToItsEvent) {
    Client a = client();
    HANDLE overlapped = open_board(0, FILE_FLAG_OVERLAPPED);
    // The weak pointer watches the object without owning it, so it has expired after CloseHandle
    // only if nobody else still holds a reference.
    auto freed_on_close = [](HANDLE event) {
        std::weak_ptr<win32::Object> watched = win32::lookup_handle(event);
        CloseHandle(event);
        return watched.expired();
    };

    // Made directly and not with new_event(), because freed_on_close() closes it and TearDown()
    // would close it a second time.
    HANDLE refused = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Reply r = control(overlapped, VELMCTL_SET_CAMERA_EVENT,
                      Request(0, a.key).add((ULONG64)(uintptr_t)refused), 4);
    EXPECT_EQ(r.error, (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_TRUE(freed_on_close(refused));

    // Held in the stopped queue of a powered-down device, then cancelled.
    HANDLE cancelled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    kernel::test::power_down(0);
    Request in = Request(0, a.key).add((ULONG64)(uintptr_t)cancelled);
    ULONG answer = 0;
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(DeviceIoControl(overlapped, VELMCTL_SET_CAMERA_EVENT, (void*)in.data(), in.size(),
                                 &answer, sizeof(answer), nullptr, &ov));
    ASSERT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
    EXPECT_TRUE(CancelIoEx(overlapped, &ov));
    // CancelIoEx only asks for the cancellation. The request's status, and the reuse or closing of
    // what it points to, have to wait until the event reports its end.
    ASSERT_EQ(WaitForSingleObject(ov.hEvent, 10000), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ((NTSTATUS)ov.Internal, STATUS_CANCELLED);
    CloseHandle(ov.hEvent);
    EXPECT_TRUE(freed_on_close(cancelled));
    // Power returns only after the checks, so the request ended by cancellation and not by being
    // served.
    kernel::test::power_up(0);
}

} // namespace
} // namespace velm::driver_test

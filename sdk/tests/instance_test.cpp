// A grabber instance of an open board: versions, capabilities, tester access, register and
// receiver access, the driver-log requests and refused arguments.
#include "sdk_test.h"

#include <functional>
#include <iterator>
#include <vector>

namespace {

// Tests run SDK calls against a freshly booted machine and check each call's returned status
// together with the text the debugger captured, since one status can have several causes. A test
// starts with open(), which boots a board and creates the instance held in grabber_, and then
// passes the raw handle to the library functions. The access tests depend on call order, because
// the register functions answer differently before, during and after tester access. The last two
// tests cover refused handles and pointers, telling NULL from stale or foreign addresses by the
// logged message.
class Instance : public SdkTest {
protected:
    // The machine has to be booted before ORVSDI_Init, which needs a board to open. ASSERT_NE
    // returns only from the function it stands in, so a failure here ends open() and not the test
    // that called it.
    void open(bool one_window = false) {
        boot({{.one_window = one_window}});
        grabber_.reset(sdk().ORVSDI_Init());
        ASSERT_NE(grabber_, nullptr);
    }
    void* grabber() const { return grabber_.get(); }

    // Owns the handle. As a member of the derived class it is destroyed before the members of
    // SdkTest, so the instance goes first. A test that closes the handle itself must release() it.
    Grabber grabber_;
};

TEST_F(Instance, VersionsWithAndWithoutHandle) {
    open();
    DWORD sdk_version = 0, sdk_build = 0;
    // The SDK's own version and build need no instance, so a null handle is accepted as long as
    // the four driver outputs are null too.
    EXPECT_EQ(sdk().ORVSDI_GetVersions(nullptr, &sdk_version, &sdk_build, nullptr, nullptr, nullptr,
                                       nullptr),
              ORVSDI_STATUS_OK);
    EXPECT_EQ(sdk_version, 0x00020001u);
    EXPECT_EQ(sdk_build, 99u);

    DWORD driver_version = 0;
    // Asking for a single driver value is enough to make the handle mandatory.
    EXPECT_EQ(sdk().ORVSDI_GetVersions(nullptr, nullptr, nullptr, &driver_version, nullptr, nullptr,
                                       nullptr),
              ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(debugger_.contains(u"hGrabber is NULL"));

    // Revision and image start at 0xFFFFFFFF because their real values are not fixed here; a
    // change from that start shows that the call filled them in.
    DWORD driver_build = 0, revision = 0xFFFFFFFF, image = 0xFFFFFFFF;
    ASSERT_EQ(sdk().ORVSDI_GetVersions(grabber(), nullptr, nullptr, &driver_version, &driver_build,
                                       &revision, &image),
              ORVSDI_STATUS_OK);
    EXPECT_EQ(driver_version, 0x00020001u);
    EXPECT_EQ(driver_build, 99u); // sub-minor 0 in the high word
    EXPECT_NE(revision, 0xFFFFFFFFu);
    EXPECT_NE(image, 0xFFFFFFFFu);
}

TEST_F(Instance, CapabilitiesShowTheUart) {
    open();
    ULONGLONG caps = 0;
    ASSERT_EQ(sdk().ORVSDI_GetDevCaps(grabber(), &caps), ORVSDI_STATUS_OK);
    // Masked, so other capability bits may be set or clear without affecting the test.
    EXPECT_EQ(caps & VELM_CAPS_UART, VELM_CAPS_UART);
    EXPECT_EQ(sdk().ORVSDI_GetDevCaps(grabber(), nullptr), ORVSDI_STATUS_INVALID_PARAMETER);
}

// An offset beyond the window fails in the driver, so a 253 for it shows nothing was sent.
constexpr ULONGLONG kOffsetDriverRefuses = 0x1000;

TEST_F(Instance, TesterAccessIsCounted) {
    open();
    ULONGLONG value = 0;
    // Without access the status is NO_ACCESS. Had the offset reached the driver, the result would
    // be FAILED, as the register test below shows.
    EXPECT_EQ(sdk().noexp_ORVSDI_ReadConf(grabber(), 0, kOffsetDriverRefuses, &value),
              ORVSDI_STATUS_NO_ACCESS);
    EXPECT_EQ(sdk().noexp_ORVSDI_WriteConf(grabber(), 0, kOffsetDriverRefuses, 1),
              ORVSDI_STATUS_NO_ACCESS);
    // This text is logged when a register read fails in the driver, so its absence confirms that
    // the read was stopped earlier.
    EXPECT_FALSE(debugger_.contains(u"DeviceIOCtl(0xCE322008)"));

    // Two gains and one release leave a count of 1, so the read at offset 0 still works.
    ASSERT_EQ(sdk().noexp_ORVSDI_GetTesterAccess(grabber()), ORVSDI_STATUS_OK);
    ASSERT_EQ(sdk().noexp_ORVSDI_GetTesterAccess(grabber()), ORVSDI_STATUS_OK);
    EXPECT_TRUE(debugger_.contains(u"Tester access already gained"));
    ASSERT_EQ(sdk().noexp_ORVSDI_ReleaseTesterAccess(grabber()), ORVSDI_STATUS_OK);
    EXPECT_EQ(sdk().noexp_ORVSDI_ReadConf(grabber(), 0, 0, &value), ORVSDI_STATUS_OK);

    // The second release brings the count to 0 and reads are refused again. A further release
    // still returns OK and only logs, so the count does not go below zero.
    ASSERT_EQ(sdk().noexp_ORVSDI_ReleaseTesterAccess(grabber()), ORVSDI_STATUS_OK);
    EXPECT_EQ(sdk().noexp_ORVSDI_ReadConf(grabber(), 0, 0, &value), ORVSDI_STATUS_NO_ACCESS);
    EXPECT_EQ(sdk().noexp_ORVSDI_ReleaseTesterAccess(grabber()), ORVSDI_STATUS_OK);
    EXPECT_TRUE(debugger_.contains(u"Tester access already released"));
}

TEST_F(Instance, TesterAccessHeldElsewhereIsDeniedUntilReleased) {
    open();
    ASSERT_EQ(sdk().noexp_ORVSDI_GetTesterAccess(grabber()), ORVSDI_STATUS_OK);
    Grabber other(sdk().ORVSDI_Init());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(sdk().noexp_ORVSDI_GetTesterAccess(other.get()), ORVSDI_STATUS_ACCESS_DENIED);
    // 5 is the Windows code ERROR_ACCESS_DENIED: the refusal comes from the driver, not from a
    // check inside the SDK.
    EXPECT_TRUE(debugger_.contains(u"ErrorCode=5(0x00000005).")) << debugger_.text();
    ULONGLONG value = 0;
    // A denied request must not count as a gain, so the second instance still has no register
    // access.
    EXPECT_EQ(sdk().noexp_ORVSDI_ReadConf(other.get(), 0, 0, &value), ORVSDI_STATUS_NO_ACCESS);

    grabber_.reset(); // its open-card request ends and the driver drops its flags
    EXPECT_EQ(sdk().noexp_ORVSDI_GetTesterAccess(other.get()), ORVSDI_STATUS_OK);
}

TEST_F(Instance, RegistersThroughTheTesterFunctions) {
    open();
    ASSERT_EQ(sdk().noexp_ORVSDI_GetTesterAccess(grabber()), ORVSDI_STATUS_OK);
    ULONGLONG value = 0x1234;
    // 0xFF8 is the last 8-byte register of the window: 0xFF8 + 8 = 0x1000, the first offset the
    // driver refuses.
    EXPECT_EQ(sdk().noexp_ORVSDI_ReadConf(grabber(), 0, 0xFF8, &value), ORVSDI_STATUS_OK);
    EXPECT_EQ(sdk().noexp_ORVSDI_ReadConf(grabber(), 0, kOffsetDriverRefuses, &value),
              ORVSDI_STATUS_FAILED);
    // 87 is ERROR_INVALID_PARAMETER, yet the caller gets the general FAILED status; the driver's
    // reason appears only in the log.
    EXPECT_TRUE(debugger_.contains(u"DeviceIOCtl(0xCE322008) failed. ErrorCode=87"))
        << debugger_.text();
    EXPECT_EQ(sdk().noexp_ORVSDI_WriteConf(grabber(), 0, kOffsetDriverRefuses, 0),
              ORVSDI_STATUS_FAILED);
}

// The receiver belongs to the board: port 1 reaches it through port 0.
TEST_F(Instance, ReceiverRegistersThroughEitherPort) {
    open();
    // Reading the register from the simulated board checks the write independently of ReadI2C.
    const auto board = machine_.machine().board(0);
    // No tester access is taken first: unlike the Conf functions, the receiver calls are expected
    // to work without it. The status is kept so that one write serves both the skip and the
    // assertion.
    const BYTE written = sdk().noexp_ORVSDI_WriteI2C(grabber(), 1, 0x0F0, 0x0055);
    if (written == ORVSDI_STATUS_NOT_SUPPORTED)
        GTEST_SKIP() << "the driver does not serve receiver registers yet";
    ASSERT_EQ(written, ORVSDI_STATUS_OK);
    EXPECT_EQ(board->receiver_register(0x0F0), 0x0055);
    WORD value = 0;
    ASSERT_EQ(sdk().noexp_ORVSDI_ReadI2C(grabber(), 1, 0x0F0, &value), ORVSDI_STATUS_OK);
    EXPECT_EQ(value, 0x0055);

    // Ports 0 and 1 are valid, so 2 is the first one out of range.
    EXPECT_EQ(sdk().noexp_ORVSDI_WriteI2C(grabber(), 2, 0x0F0, 1), ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(debugger_.contains(u"Invalid port 2"));
    EXPECT_EQ(sdk().noexp_ORVSDI_ReadI2C(grabber(), 2, 0x0F0, &value),
              ORVSDI_STATUS_INVALID_PARAMETER);
}

TEST_F(Instance, DriverLogRequests) {
    open();
    EXPECT_EQ(sdk().noexp_ORVSDI_LoadLogOptions(grabber()), ORVSDI_STATUS_OK);
    EXPECT_EQ(sdk().noexp_ORVSDI_FlushLog(grabber()), ORVSDI_STATUS_OK);
}

TEST_F(Instance, NullHandlesAndPointersAreRefused) {
    open();
    WORD word = 0;
    ULONGLONG quad = 0;
    // The calls run while this table is being initialised; the loop afterwards only compares the
    // stored statuses.
    const struct {
        const char* call;
        BYTE status;
    } cases[] = {
        {"Done", sdk().ORVSDI_Done(nullptr)},
        {"GetDevCaps", sdk().ORVSDI_GetDevCaps(nullptr, &quad)},
        {"GetTesterAccess", sdk().noexp_ORVSDI_GetTesterAccess(nullptr)},
        {"ReleaseTesterAccess", sdk().noexp_ORVSDI_ReleaseTesterAccess(nullptr)},
        {"WriteConf", sdk().noexp_ORVSDI_WriteConf(nullptr, 0, 0, 0)},
        {"ReadConf", sdk().noexp_ORVSDI_ReadConf(nullptr, 0, 0, &quad)},
        {"ReadConf value", sdk().noexp_ORVSDI_ReadConf(grabber(), 0, 0, nullptr)},
        {"WriteI2C", sdk().noexp_ORVSDI_WriteI2C(nullptr, 0, 0, 0)},
        {"ReadI2C", sdk().noexp_ORVSDI_ReadI2C(nullptr, 0, 0, &word)},
        {"ReadI2C value", sdk().noexp_ORVSDI_ReadI2C(grabber(), 0, 0, nullptr)},
        {"LoadLogOptions", sdk().noexp_ORVSDI_LoadLogOptions(nullptr)},
        {"FlushLog", sdk().noexp_ORVSDI_FlushLog(nullptr)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.status, ORVSDI_STATUS_INVALID_PARAMETER) << c.call;
    // Ten rows pass a null handle and two a null value pointer, each logged once. A new row needs
    // the matching count raised. The ReadConf value row holds no tester access, so the pointer
    // must be checked before access, or it would return NO_ACCESS.
    EXPECT_EQ(debugger_.count(u"hGrabber is NULL"), 10u);
    EXPECT_EQ(debugger_.count(u"pValue is NULL"), 2u);
}

// A handle already passed to ORVSDI_Done, and an address that never was a handle, are refused
// as NULL is by every function that takes a grabber, before anything reads through them.
TEST_F(Instance, ClosedAndUnknownHandlesAreRefused) {
    open();
    // release() gives up ownership, so the fixture does not close the handle a second time.
    void* closed = grabber_.release();
    ASSERT_EQ(sdk().ORVSDI_Done(closed), ORVSDI_STATUS_OK);
    // Live memory that ORVSDI_Init never returned: neither null nor a former handle.
    std::vector<unsigned char> garbage(4096, 0xA5);
    DWORD dw = 0;
    WORD word = 0;
    BYTE byte = 0;
    ULONGLONG quad = 0;
    ORVSDI_CameraStatus camera_status{};
    ORVSDI_CameraData camera_data{};
    ORVSDI_CSC csc{};
    ORVSDI_LUT lut{};
    ORVSDI_GrabStat stat{};
    std::vector<BYTE> frame(4096);
    const SdkLibrary& s = sdk();
    // The lambdas give calls of different signatures one shape that takes only the handle. Nothing
    // runs until the loop below, so each entry can be tried with both handles.
    const std::pair<const char*, std::function<BYTE(void*)>> calls[] = {
        {"Done", [&](void* h) { return s.ORVSDI_Done(h); }},
        {"GetVersions",
         [&](void* h) { return s.ORVSDI_GetVersions(h, &dw, &dw, &dw, &dw, &dw, &dw); }},
        {"GetDevCaps", [&](void* h) { return s.ORVSDI_GetDevCaps(h, &quad); }},
        {"GetTesterAccess", [&](void* h) { return s.noexp_ORVSDI_GetTesterAccess(h); }},
        {"ReleaseTesterAccess", [&](void* h) { return s.noexp_ORVSDI_ReleaseTesterAccess(h); }},
        {"WriteConf", [&](void* h) { return s.noexp_ORVSDI_WriteConf(h, 0, 0, 0); }},
        {"ReadConf", [&](void* h) { return s.noexp_ORVSDI_ReadConf(h, 0, 0, &quad); }},
        {"WriteI2C", [&](void* h) { return s.noexp_ORVSDI_WriteI2C(h, 0, 0, 0); }},
        {"ReadI2C", [&](void* h) { return s.noexp_ORVSDI_ReadI2C(h, 0, 0, &word); }},
        {"LoadLogOptions", [&](void* h) { return s.noexp_ORVSDI_LoadLogOptions(h); }},
        {"FlushLog", [&](void* h) { return s.noexp_ORVSDI_FlushLog(h); }},
        {"GetDMAAccess", [&](void* h) { return s.ORVSDI_GetDMAAccess(h, 0); }},
        {"ReleaseDMAAccess", [&](void* h) { return s.ORVSDI_ReleaseDMAAccess(h, 0); }},
        {"SetBufferCount", [&](void* h) { return s.ORVSDI_SetBufferCount(h, 0, 4); }},
        {"GetCameraStatus",
         [&](void* h) { return s.ORVSDI_GetCameraStatus(h, 0, &camera_status); }},
        {"IsCameraConnected", [&](void* h) { return s.ORVSDI_IsCameraConnected(h, 0, &byte); }},
        {"GetCSC", [&](void* h) { return s.ORVSDI_GetColorSpaceConverterParams(h, 0, &csc); }},
        {"SetCSC", [&](void* h) { return s.ORVSDI_SetColorSpaceConverterParams(h, 0, &csc); }},
        {"GetLUT", [&](void* h) { return s.ORVSDI_GetLUT(h, 0, &lut); }},
        {"SetLUT", [&](void* h) { return s.ORVSDI_SetLUT(h, 0, &lut); }},
        {"ClearLUT", [&](void* h) { return s.ORVSDI_ClearLUT(h, 0); }},
        {"EnableLUT", [&](void* h) { return s.ORVSDI_EnableLUT(h, 0, 1); }},
        {"IsLUTEnable", [&](void* h) { return s.ORVSDI_IsLUTEnable(h, 0, &byte); }},
        {"StartGrab",
         [&](void* h) { return s.ORVSDI_StartGrab(h, 0, 0, &camera_data, nullptr, nullptr); }},
        {"StopGrab", [&](void* h) { return s.ORVSDI_StopGrab(h, 0); }},
        {"GetGrabStat", [&](void* h) { return s.ORVSDI_GetGrabStat(h, 0, &stat); }},
        {"SnapFrames",
         [&](void* h) {
             return s.ORVSDI_SnapFrames(h, 0, &camera_data, frame.data(),
                                        static_cast<DWORD>(frame.size()), &dw);
         }},
        {"SetSnapTimeout", [&](void* h) { return s.ORVSDI_SetSnapTimeout(h, 0, 10); }},
        {"GetSnapTimeout", [&](void* h) { return s.ORVSDI_GetSnapTimeout(h, 0, &dw); }},
        {"ResetDMA", [&](void* h) { return s.ORVSDI_ResetDMA(h, 0); }},
    };
    for (void* handle : {closed, static_cast<void*>(garbage.data())})
        for (const auto& [name, call] : calls)
            EXPECT_EQ(call(handle), ORVSDI_STATUS_INVALID_PARAMETER) << name;
    // Every call must log this message once per handle, 30 entries times 2 making 60. That ties
    // each refusal to the handle and not to another argument, and std::size keeps the total right
    // when entries are added.
    EXPECT_EQ(debugger_.count(u"Invalid hGrabber"), 2 * std::size(calls));
}

} // namespace

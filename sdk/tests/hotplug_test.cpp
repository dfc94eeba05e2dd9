// An instance through the removal and return of its board and of other boards.
#include "sdk_test.h"

namespace {

class HotPlug : public SdkTest {
protected:
    // An instance of board 0 holding tester access, on a machine of `boards` boards.
    void open(unsigned boards) {
        boot_boards(boards);
        grabber_.reset(sdk().ORVSDI_Init());
        ASSERT_NE(grabber_, nullptr);
        ASSERT_EQ(sdk().noexp_ORVSDI_GetTesterAccess(grabber_.get()), ORVSDI_STATUS_OK);
    }
    BYTE read_register(void* grabber) {
        ULONGLONG value = 0;
        return sdk().noexp_ORVSDI_ReadConf(grabber, 0, 0, &value);
    }
    // A second instance of board 0 can take tester access only when no other instance holds it.
    BYTE tester_access_for_another_instance() {
        Grabber other(sdk().ORVSDI_Init());
        if (!other)
            return ORVSDI_STATUS_FAILED;
        return sdk().noexp_ORVSDI_GetTesterAccess(other.get());
    }

    Grabber grabber_;
};

TEST_F(HotPlug, RemovalClosesAndReturnReopensWithTheSameAccess) {
    open(1);
    velm::kernel::test::surprise_remove(0);
    ASSERT_TRUE(removals_handled(1));
    EXPECT_EQ(read_register(grabber_.get()), ORVSDI_STATUS_FAILED);
    EXPECT_TRUE(debugger_.contains(u"ErrorCode=995(0x000003E3).")) << debugger_.text();

    velm::kernel::test::arrive(0);
    ASSERT_TRUE(arrivals_handled(1)) << debugger_.text();
    EXPECT_EQ(read_register(grabber_.get()), ORVSDI_STATUS_OK);
    EXPECT_EQ(tester_access_for_another_instance(), ORVSDI_STATUS_ACCESS_DENIED);
}

TEST_F(HotPlug, OtherBoardsDoNotDisturbAnInstance) {
    open(2);
    velm::kernel::test::surprise_remove(1);
    ASSERT_TRUE(debugger_.wait_count(u"Foreign device.", 1));
    ASSERT_TRUE(debugger_.wait_count(u"OnCardStopped Leave", 1));
    velm::kernel::test::arrive(1);
    ASSERT_TRUE(debugger_.wait_count(u"hDevice != INVALID_HANDLE_VALUE", 1));
    EXPECT_EQ(read_register(grabber_.get()), ORVSDI_STATUS_OK);

    // With its own board away, another board's return does not reopen it.
    velm::kernel::test::surprise_remove(0);
    ASSERT_TRUE(removals_handled(1));
    velm::kernel::test::surprise_remove(1);
    velm::kernel::test::arrive(1);
    ASSERT_TRUE(debugger_.wait_count(u"hDevice == INVALID_HANDLE_VALUE", 1));
    EXPECT_EQ(read_register(grabber_.get()), ORVSDI_STATUS_FAILED);
    EXPECT_EQ(debugger_.count(u"DeviceArrived Leave"), 0u);
}

// Done while the board's return is being handled: the instance is not reopened behind its back,
// so nothing of it keeps the board's flags.
TEST_F(HotPlug, DoneDuringAnArrival) {
    open(1);
    velm::kernel::test::surprise_remove(0);
    ASSERT_TRUE(removals_handled(1));
    velm::kernel::test::arrive(0);
    grabber_.reset();
    EXPECT_EQ(tester_access_for_another_instance(), ORVSDI_STATUS_OK);
    EXPECT_TRUE(velm::kernel::test::reports().empty());
}

TEST_F(HotPlug, DoneAfterRemovalAndDoneOfAFailedInstance) {
    open(1);
    velm::kernel::test::surprise_remove(0);
    ASSERT_TRUE(removals_handled(1));
    EXPECT_EQ(sdk().ORVSDI_Done(grabber_.release()), ORVSDI_STATUS_OK);
    // the notifier is gone with the instance: the return is handled by nobody
    velm::kernel::test::arrive(0);
    Grabber other(sdk().ORVSDI_Init());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(debugger_.count(u"DeviceArrived Enter"), 0u);
}

} // namespace

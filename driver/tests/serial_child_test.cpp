// The serial child device of a card with the UART, as the kernel layer records it: one child
// with the serial device's identity on such a card, none on a card without the UART, and still
// one after the card goes and comes back or loses its power.
#include "driver_fixture.h"

#include "velm/kernel/test_children.h"

namespace velm::driver_test {
namespace {

using kernel::test::child_devices;

constexpr char16_t kSerialId[] = u"VELMKD\\Serial";

class SerialChild : public DriverTest {
protected:
    static void expect_one_serial_child() {
        auto children = child_devices(0);
        ASSERT_EQ(children.size(), 1u);
        const kernel::test::ChildDevice& child = children[0];
        EXPECT_EQ(child.device_id, kSerialId);
        EXPECT_EQ(child.instance_id, u"11");
        EXPECT_EQ(child.hardware_ids, std::vector<std::u16string>{kSerialId});
        EXPECT_EQ(child.compatible_ids, std::vector<std::u16string>{kSerialId});
        EXPECT_EQ(child.address, 11u);
    }
};

TEST_F(SerialChild, CardWithTheUartHasOneSerialChild) {
    boot("board");
    expect_one_serial_child();
}

TEST_F(SerialChild, CardWithoutTheUartHasNone) {
    boot("board device=0x0002");
    EXPECT_TRUE(child_devices(0).empty());
}

// Each start prepares the hardware again; the child is made once per device.
TEST_F(SerialChild, PreparingTheCardAgainMakesNoSecondChild) {
    boot("board");
    const struct {
        const char* what;
        void (*transition)();
    } transitions[] = {
        {"removal and arrival",
         [] {
             kernel::test::surprise_remove(0);
             kernel::test::arrive(0);
         }},
        {"power cycle",
         [] {
             kernel::test::power_down(0);
             kernel::test::power_up(0);
         }},
    };
    for (const auto& t : transitions) {
        SCOPED_TRACE(t.what);
        for (int round = 0; round < 2; ++round) {
            t.transition();
            expect_one_serial_child();
        }
    }
}

// A device that outlives its removal behind an open handle keeps nothing the new one would see.
TEST_F(SerialChild, ReturningCardHasOneChildWhileItsOldDeviceIsStillOpen) {
    boot("board");
    HANDLE held = open_board();
    kernel::test::surprise_remove(0);
    EXPECT_TRUE(child_devices(0).empty());
    kernel::test::arrive(0);
    expect_one_serial_child();
    close(held);
    kernel::test::wait_pnp_idle();
    expect_one_serial_child();
}

} // namespace
} // namespace velm::driver_test

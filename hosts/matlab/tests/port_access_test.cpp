// Port 0's DMA access: taken by a start that answers true, and only then.
#include "imaq_fixture.h"

namespace imaq_test {
namespace {

using PortAccess = ImaqTest;

// Two objects of the same device can exist side by side, because making one does not take the
// port. Only a successful start does, and the stop gives it back.
TEST_F(PortAccess, ASecondStartAnswersFalseAndTheStoppedObjectLeavesThePortToAnother) {
    boot();
    VideoInput* first = object();
    VideoInput* second = object();
    ASSERT_TRUE(first && second);
    start(*first, 10);
    EXPECT_FALSE(first->adaptor()->startCapture()) << "the acquisition is running";

    std::string error;
    // The refused start must leave the first object's grab alone, which the two frames kept below
    // show.
    EXPECT_FALSE(second->start(Acquisition{10, 1, kWait}, error)) << "port 0 is the first's";
    EXPECT_FALSE(second->engine().running());
    step(2);
    ASSERT_TRUE(first->engine().wait_kept(2, kWait));
    first->stop();
    EXPECT_EQ(second->engine().frames_acquired(), 0u);

    start(*second, 10);
    step(1);
    EXPECT_TRUE(second->engine().wait_kept(1, kWait));
    second->stop();
    // The first object's frames outlast its stop and the second object's run.
    EXPECT_EQ(first->engine().take_frames().size(), 2u);
}

} // namespace
} // namespace imaq_test

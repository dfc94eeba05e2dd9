// The status word of driver requests, and the in-flight gate of an instance.
#include "core/request_gate.h"
#include "core/status.h"

#include <gtest/gtest.h>

namespace {

using namespace orvsdi;

TEST(StatusWord, RequestOutcomes) {
    const struct {
        DWORD win32_error;
        DWORD result;
        StatusWord word;
    } cases[] = {
        {0, 0, 0x00000000},
        {ERROR_ACCESS_DENIED, 0, 0x04000005},
        {ERROR_NOT_SUPPORTED, 0, 0xFE000032},
        {ERROR_OPERATION_ABORTED, 0, 0xFF0003E3},
        {ERROR_INVALID_PARAMETER, 0, 0xFF000057},
        {0x12345, 0, 0xFF002345},              // only the low 16 bits of the error are kept
        {0, 20, 0xFF140000},                   // the driver answered with a non-zero Result
        {0, 0x1FF, 0xFFFF0000},                // only its low byte is kept
        {ERROR_ACCESS_DENIED, 20, 0x04000005}, // a failed request has no answer
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_of_request(c.win32_error, c.result), c.word)
            << c.win32_error << " " << c.result;
        EXPECT_EQ(status_byte(c.word), c.word >> 24);
    }
}

TEST(RequestGate, EmptyFromTheStartAndWhileNothingIsInFlight) {
    RequestGate gate;
    ASSERT_TRUE(gate.create());
    EXPECT_TRUE(gate.wait_empty(0));
    {
        RequestGate::Entry entry(gate);
        EXPECT_FALSE(entry.refused());
        EXPECT_FALSE(gate.wait_empty(0));
        RequestGate::Entry second(gate);
        EXPECT_FALSE(gate.wait_empty(0));
    }
    EXPECT_TRUE(gate.wait_empty(0));
}

TEST(RequestGate, RefusesWhileStoppedUntilResumed) {
    RequestGate gate;
    ASSERT_TRUE(gate.create());
    gate.stop();
    {
        RequestGate::Entry entry(gate);
        EXPECT_TRUE(entry.refused());
    }
    EXPECT_TRUE(gate.wait_empty(0));
    gate.resume();
    RequestGate::Entry entry(gate);
    EXPECT_FALSE(entry.refused());
}

} // namespace

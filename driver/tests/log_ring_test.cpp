// The kernel log's memory ring on its own: order, wrap, overflow and the cut mark.
#include "log/log_ring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the ring over 16 bytes, small enough to trace by hand. Append returns true when text was
// lost, and take() drains the ring.
class LogRingTest : public ::testing::Test {
protected:
    void SetUp() override { LogRing_Reset(&ring_, storage_.data(), (ULONG)storage_.size()); }
    BOOLEAN append(const std::string& s) {
        return LogRing_Append(&ring_, s.data(), (ULONG)s.size());
    }
    std::string take(ULONG capacity = 64) {
        std::string out;
        std::vector<UCHAR> chunk(capacity);
        // Repeats until the ring returns 0, so text longer than one chunk comes out whole. The
        // capacity must not be zero.
        for (ULONG n; (n = LogRing_Take(&ring_, chunk.data(), capacity)) != 0;)
            out.append(reinterpret_cast<const char*>(chunk.data()), n);
        return out;
    }
    std::vector<UCHAR> storage_ = std::vector<UCHAR>(16);
    LOG_RING ring_{};
};

TEST_F(LogRingTest, KeepsOrderAcrossTheWrap) {
    EXPECT_FALSE(append("0123456789"));
    EXPECT_EQ(take(), "0123456789");
    // Writing starts at position 10: "abcdef" fills the last 6 bytes and "ghij" goes to the front.
    // Reading 3 at a time also crosses the wrap.
    EXPECT_FALSE(append("abcdefghij")); // written across the end of the buffer
    EXPECT_EQ(take(3), "abcdefghij");
    EXPECT_EQ(take(), "");
}

TEST_F(LogRingTest, OverflowDropsTheOldestAndMarksTheCut) {
    EXPECT_FALSE(append("0123456789"));
    // 20 bytes into 16 push out "0123".
    EXPECT_TRUE(append("ABCDEFGHIJ"));
    EXPECT_EQ(take(), "\r\n456789ABCDEFGHIJ");
    // The mark is given once; text after it comes out plain.
    EXPECT_FALSE(append("x"));
    EXPECT_EQ(take(), "x");
}

TEST_F(LogRingTest, TextLongerThanTheRingKeepsItsEnd) {
    // 28 bytes at once: only the last 16 stay.
    EXPECT_TRUE(append(std::string(8, '.') + "0123456789abcdefGHIJ"));
    EXPECT_EQ(take(), "\r\n456789abcdefGHIJ");
}

TEST_F(LogRingTest, ResetForgetsPendingText) {
    append("pending");
    LogRing_Reset(&ring_, storage_.data(), (ULONG)storage_.size());
    EXPECT_EQ(take(), "");
}

} // namespace

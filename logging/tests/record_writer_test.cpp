// The record writer through the C interface: banners, routing by threshold, per-thread record ids
// and nesting levels, and records written while another thread closes the log.
#include "log_test_support.h"

#include <atomic>
#include <cstdio>
#include <latch>
#include <map>
#include <thread>

namespace tallog::test {
namespace {

class RecordWriter : public LogTest {
protected:
    // Builds a banner as layout 3 prints it: location, severity, code, then the message with the
    // channel names and this process's command line.
    static std::u16string Banner(const char16_t* location, const char16_t* arrows,
                                 const char16_t* names) {
        const std::u16string message = std::u16string(arrows) + names + u" for: " +
                                       std::u16string(velm::win32::wview(GetCommandLineW()));
        // The 511 limit applies to the message alone, before the layout puts its fields in front,
        // so a long command line shortens the message but not the prefix.
        return std::u16string(u"F=.\\LogEngine.cpp,") + location + u"; SV=MANDATORY; CD=0; MSG=" +
               message.substr(0, 511);
    }

    // "{<id>}" of a thread's records while the clock stands still.
    static std::u16string RecordIdField(DWORD threadId) {
        // Moves the 1601-based clock to 1970 and turns its 100-ns units into seconds.
        const ULONGLONG seconds =
            (velm::win32::wall_clock_now() - 116444736000000000ULL) / 10000000;
        // Just the low 18 bits of the seconds enter the id, so that part repeats after 262144
        // seconds, about three days. Nothing counts records here: two records of one thread within
        // the same second share an id.
        const ULONGLONG id = (ULONGLONG(threadId) << 44) + (static_cast<DWORD>(seconds) & 0x3FFFF);
        char text[32];
        std::snprintf(text, sizeof text, "{%llX}", static_cast<unsigned long long>(id));
        return velm::win32::to_utf16(text);
    }
};

TEST_F(RecordWriter, OpenAndCloseBanners) {
    // Made before the log is opened, or the open banner would be missed.
    DebugCapture debugger;
    ASSERT_EQ(TLCreateOwnLog(kSdkLog), 0);
    // The last argument is the detail level of the debugger output; 3 selects the layout Banner
    // builds.
    ASSERT_EQ(TLInitOwnLogW(kSdkLog, u"Banners", nullptr, 0, 0, 1, 0, 3), 0);
    ASSERT_EQ(TLCloseOwnLog(kSdkLog), 0);
    const auto records = debugger.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0],
              Banner(u"LogEngine::Initialize,107", u"   >>>>>>>>>>>>>>>>> Open the log channels: ",
                     u"System_Output_Stub, IDE_Output"));
    EXPECT_EQ(records[1],
              Banner(u"LogEngine::Close,47", u"   <<<<<<<<<<<<<<<<< Close the log channels: ",
                     u"System_Output_Stub, IDE_Output"));
    // The raw text shows that one line feed follows each record and that nothing else was sent.
    EXPECT_EQ(debugger.Text(), records[0] + u"\n" + records[1] + u"\n");
}

TEST_F(RecordWriter, OutputsTakeOnlyRecordsAtTheirThreshold) {
    ASSERT_EQ(TLInitOwnLogW(0, u"Routing", nullptr, 0, 0, 0, 0, 2), 0);
    // The threshold is a lower bound: 3 is dropped, 4 passes, and so does the unknown severity 9,
    // printed as "bad severity". A record below it still returns 0, so 0 does not mean that an
    // output took the record.
    ASSERT_EQ(TLSetOwnLogSeverityThreshold(0, 4, TL_OUTPUT_IDE), 0);
    // Starts after the log is opened, which keeps the open banner out of the expected list.
    DebugCapture debugger;
    EXPECT_EQ(WriteRecord(0, 3, u"dropped"), 0);
    EXPECT_EQ(WriteRecord(0, 4, u"kept"), 0);
    EXPECT_EQ(WriteRecord(0, 9, u"odd"), 0);
    EXPECT_EQ(debugger.Records(), (std::vector<std::u16string>{u"SV=ERROR; CD=0; MSG=kept",
                                                               u"SV=bad severity; CD=0; MSG=odd"}));
}

TEST_F(RecordWriter, RecordIdsAndNestingPerThread) {
    ASSERT_EQ(TLInitOwnLogW(0, u"Ids", nullptr, 0, 0, 0, 0, 5), 0);
    ASSERT_EQ(TLSetOwnLogSeverityThreshold(0, 0, TL_OUTPUT_IDE), 0);
    DebugCapture debugger;
    DWORD threadId = 0;
    // A new thread has no nesting history, so its first record must show NL=0 whatever the test's
    // main thread logged before. Joining it also makes threadId and both records ready to read.
    std::thread([&] {
        threadId = GetCurrentThreadId();
        WriteRecord(0, 2, u"first");
        WriteRecord(0, 2, u"second");
    }).join();
    const auto records = debugger.Records();
    ASSERT_EQ(records.size(), 2u);
    // Both records carry this id because the clock stands still; they differ in ML, 5 for "first"
    // and 6 for "second", and in NL.
    const std::u16string id = RecordIdField(threadId);
    EXPECT_TRUE(records[0].starts_with(id + u"; ML=5; ")) << velm::win32::to_utf8(records[0]);
    EXPECT_NE(records[0].find(u"; NL=0; TM=05.03.2026 07:08:09.45; MN=undefined,undefined; "),
              std::u16string::npos);
    EXPECT_TRUE(records[1].starts_with(id + u"; ML=6; ")) << velm::win32::to_utf8(records[1]);
    EXPECT_NE(records[1].find(u"; NL=-1; "), std::u16string::npos);
}

// Grab threads keep logging while the owner closes the log: their records are either written
// whole or refused, and none touches the closed engine.
TEST_F(RecordWriter, RecordsWhileAnotherThreadCloses) {
    constexpr int kRounds = 10;
    constexpr int kThreads = 4;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(TLCreateOwnLog(kSdkLog), 0);
        ASSERT_EQ(TLInitOwnLogW(kSdkLog, u"Race", nullptr, 0, 0, 0, 0, 5), 0);
        ASSERT_EQ(TLSetOwnLogSeverityThreshold(kSdkLog, 0, TL_OUTPUT_IDE), 0);
        DebugCapture debugger;
        // Holds the close back until all four threads have written ten records, so the close meets
        // running writers and every thread has records to check.
        std::latch writing(kThreads);
        std::atomic<bool> closed{false};
        std::atomic<int> refusedAfterClose{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                for (int n = 0;; ++n) {
                    if (n == 10)
                        writing.count_down();
                    // Read before the write. Read afterwards, it could be true for a write that
                    // began before the close and rightly succeeded.
                    const bool wasClosed = closed.load();
                    const int result = WriteRecord(kSdkLog, 2, u"grab");
                    if (wasClosed) {
                        // A thread leaves after its first write known to follow the close, so it
                        // adds at most one, and the sum reaches kThreads only if all were refused.
                        refusedAfterClose += result == -1;
                        break;
                    }
                    // While the close is under way either result is valid.
                    EXPECT_TRUE(result == 0 || result == -1);
                }
            });
        }
        writing.wait();
        EXPECT_EQ(TLCloseOwnLog(kSdkLog), 0);
        // Set once the close has returned; set earlier, it would demand refusals from a log still
        // open.
        closed = true;
        // All threads are joined before the assertions below, which may leave the function:
        // destroying a joinable std::thread ends the process.
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(refusedAfterClose.load(), kThreads);

        std::map<std::u16string, std::vector<std::u16string>> byThread;
        for (const auto& record : debugger.Records()) {
            // The close banner is the one captured record that no grab thread wrote.
            if (record.find(u"LogEngine::Close") != std::u16string::npos)
                continue;
            const size_t pt = record.find(u"; PT=");
            ASSERT_NE(pt, std::u16string::npos) << velm::win32::to_utf8(record);
            ASSERT_TRUE(record.ends_with(u"; MSG=grab")) << velm::win32::to_utf8(record);
            // The key is the process and thread part, such as "; PT=4100:4242", which ends where
            // NL begins.
            byThread[record.substr(pt, record.find(u"; NL=") - pt)].push_back(record);
        }
        EXPECT_EQ(byThread.size(), size_t(kThreads));
        // New threads run in each round, so the first record of each must start at nesting level
        // 0.
        for (const auto& [thread, records] : byThread)
            EXPECT_NE(records.front().find(u"; NL=0; "), std::u16string::npos);
    }
}

} // namespace
} // namespace tallog::test

// CAMThread's request protocol and CMemAllocator's commit, blocking and decommit.
#include <streams.h>

#include <gtest/gtest.h>

#include <future>

namespace {

// Answers each request with its value + 100; leaves the first STOP it checks unanswered, as the
// source loop does, so that the next GetRequest sees it again.
class Worker : public CAMThread {
public:
    enum { kStop = 3, kExit = 4 };
    DWORD ThreadProc() override {
        DWORD request = 0;
        // CheckRequest only looks and leaves the request pending, so the loop ends at the first
        // request without answering it.
        while (!CheckRequest(&request))
            SwitchToThread();
        if (request == kStop)
            seen_unanswered = true; // not replied here
        for (;;) {
            // Returns at once for the request seen above, which is still pending. Reply then
            // clears it and wakes the caller: kStop is 3, so CallWorker gets 103.
            request = GetRequest();
            Reply(request + 100);
            // The reply goes out before the thread ends, since CallWorker waits for it.
            if (request == kExit)
                return 0;
        }
    }
    // Set on the worker's thread and read on the test's; the write comes before the reply that
    // lets CallWorker return.
    std::atomic<bool> seen_unanswered{false};
};

TEST(AMThread, AStopSeenButUnansweredIsAnsweredByTheNextGetRequest) {
    Worker worker;
    EXPECT_EQ(worker.CallWorker(1), DWORD(E_FAIL)); // no thread yet
    ASSERT_TRUE(worker.Create());
    EXPECT_FALSE(worker.Create());
    EXPECT_EQ(worker.CallWorker(Worker::kStop), 103u);
    EXPECT_TRUE(worker.seen_unanswered);
    EXPECT_EQ(worker.CallWorker(7), 107u); // the request event was cleared by Reply
    EXPECT_EQ(worker.CallWorker(Worker::kExit), 104u);
    // Close waits for the thread to finish, so kExit has to be sent first.
    worker.Close();
    EXPECT_FALSE(worker.ThreadExists());
}

class Allocator : public ::testing::Test {
protected:
    // The allocator starts with a count of zero, so this reference is the one whose release in
    // TearDown deletes it.
    void SetUp() override { allocator_->NonDelegatingAddRef(); }
    void TearDown() override { allocator_->NonDelegatingRelease(); }

    HRESULT set(long buffers, long size, long align, long prefix = 0) {
        ALLOCATOR_PROPERTIES request{buffers, size, align, prefix};
        return allocator_->SetProperties(&request, &actual_);
    }

    HRESULT hr_ = S_OK;
    CMemAllocator* allocator_ = new CMemAllocator(u"test", nullptr, &hr_);
    ALLOCATOR_PROPERTIES actual_{};
};

TEST_F(Allocator, PropertiesNeedAPowerOfTwoAlignment) {
    EXPECT_EQ(set(1, 100, 0), VFW_E_BADALIGN);
    EXPECT_EQ(set(1, 100, 3), VFW_E_BADALIGN);
    ASSERT_EQ(set(2, 100, 16, 4), S_OK);
    // 100 bytes and the prefix of 4 make 104, rounded up to 7 units of 16 = 112; less the prefix,
    // 108 are left for data.
    EXPECT_EQ(actual_.cbBuffer, 108); // buffer and prefix fill whole alignment units
    EXPECT_EQ(actual_.cBuffers, 2);

    ASSERT_EQ(allocator_->Commit(), S_OK);
    EXPECT_EQ(set(1, 100, 1), VFW_E_ALREADY_COMMITTED);
    IMediaSample* sample = nullptr;
    ASSERT_EQ(allocator_->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data - 4) % 16, 0u); // the prefix starts aligned
    // The limit is the granted size of 108, not the 100 asked for, so 109 is the first length
    // refused.
    EXPECT_EQ(sample->SetActualDataLength(109), VFW_E_BUFFER_OVERFLOW);
    allocator_->Decommit();
    // Decommit does not take back a sample in use, and the properties stay locked until it is
    // released.
    EXPECT_EQ(set(1, 100, 1), VFW_E_BUFFERS_OUTSTANDING);
    sample->Release();
    EXPECT_EQ(set(1, 100, 1), S_OK);
}

TEST_F(Allocator, GetBufferWaitsForAFreeSampleAndFailsOnceDecommitted) {
    IMediaSample* sample = nullptr;
    EXPECT_EQ(allocator_->Commit(), VFW_E_SIZENOTSET);
    ASSERT_EQ(set(1, 64, 1), S_OK);
    EXPECT_EQ(allocator_->GetBuffer(&sample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    ASSERT_EQ(allocator_->Commit(), S_OK);
    ASSERT_EQ(allocator_->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    IMediaSample* second = nullptr;
    // The only buffer is out, and AM_GBF_NOWAIT turns the wait into an immediate failure.
    EXPECT_EQ(allocator_->GetBuffer(&second, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);

    auto waiting = std::async(std::launch::async, [&] {
        IMediaSample* s = nullptr;
        HRESULT hr = allocator_->GetBuffer(&s, nullptr, nullptr, 0);
        return std::pair{hr, s};
    });
    // Holds whether the thread is already waiting or has not started yet, because the only sample
    // is still held here.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    sample->Release(); // the waiter gets it
    auto [hr, got] = waiting.get();
    ASSERT_EQ(hr, S_OK);
    // With one buffer, the waiter can only get the same sample object.
    EXPECT_EQ(got, sample);

    auto blocked = std::async(std::launch::async, [&] {
        IMediaSample* s = nullptr;
        return allocator_->GetBuffer(&s, nullptr, nullptr, 0);
    });
    EXPECT_EQ(allocator_->Decommit(), S_OK);
    // The outcome does not depend on timing: a call already waiting is woken, and one that comes
    // after Decommit is refused.
    EXPECT_EQ(blocked.get(), VFW_E_NOT_COMMITTED);
    got->Release(); // the memory goes with the last sample
}

} // namespace

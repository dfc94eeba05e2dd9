// The video push source in a graph of its own, fed through the hand-off events: drop counting
// moves the sample times, and a released pin or a refused delivery ends its stream.
#include "video_source/video_source.h"

#include "velm/dshow/testing/graph_host.h"
#include "velm/dshow/testing/recording_sink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace velm::dshow::testing;

struct Fed {
    Fed() {
        for (HANDLE& e : events)
            e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        HRESULT hr = S_OK;
        filter = static_cast<CPushSourceReadRAW*>(CPushSourceReadRAW::CreateInstance(nullptr, &hr));
        filter->NonDelegatingQueryInterface(IID_IBaseFilter, base.put_void());
        filter->SetEvents(events[0], events[1], events[2]);
        EXPECT_EQ(filter->InitParam2(16, 8, 25.0, 0, 1), S_OK);
        sink = new RecordingSink(&hr);
        sinkBase = ComPtr<IBaseFilter>::share(sink);
        EXPECT_EQ(host.add(base.get(), u"RAW Data Filter"), S_OK);
        EXPECT_EQ(host.add(sink, u"sink"), S_OK);
        EXPECT_EQ(host.connect(base.get(), sink), S_OK);
    }
    ~Fed() {
        filter->ReleaseFilterData();
        host.stop();
        for (HANDLE e : events)
            CloseHandle(e);
    }
    // The caller's side of one hand-off.
    void add(LONGLONG number) {
        ASSERT_EQ(WaitForSingleObject(events[1], 5000), WAIT_OBJECT_0);
        ASSERT_EQ(filter->AddFrame2(frame.data(), UINT(frame.size()), 0, number), S_OK);
        SetEvent(events[0]);
        ASSERT_EQ(WaitForSingleObject(events[2], 5000), WAIT_OBJECT_0);
    }

    HANDLE events[3]; // frame ready, buffer ready, buffer done
    std::vector<uint8_t> frame = std::vector<uint8_t>(16 * 8 * 3, 0x5A);
    CPushSourceReadRAW* filter;
    ComPtr<IBaseFilter> base, sinkBase;
    RecordingSink* sink;
    GraphHost host;
};

TEST(VideoSource, GapsMoveTheSampleTimesUnlessABreakCame) {
    struct Case {
        std::vector<LONGLONG> numbers;
        int breakBefore; // index, or -1
        std::vector<REFERENCE_TIME> starts;
        std::vector<bool> discontinuity;
    } cases[] = {
        {{10, 11, 14}, -1, {0, 400000, 1600000}, {false, false, true}},
        {{10, 11, 14}, 2, {0, 400000, 800000}, {false, false, false}},
        {{10, 11, 12, 15}, 1, {0, 400000, 800000, 1200000}, {false, false, false, false}},
        {{10, 11, 3}, -1, {0, 400000, 800000}, {false, false, false}},
    };
    for (const auto& c : cases) {
        Fed fed;
        ASSERT_EQ(fed.host.run(), S_OK);
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            if (int(i) == c.breakBefore) {
                ASSERT_EQ(fed.filter->AddFrame2(nullptr, 0, 0, 0), S_OK);
            }
            fed.add(c.numbers[i]);
        }
        ASSERT_TRUE(fed.sink->wait_samples(c.numbers.size()));
        auto samples = fed.sink->samples();
        for (size_t i = 0; i < c.starts.size(); ++i) {
            EXPECT_EQ(samples[i].start, c.starts[i]) << "sample " << i;
            EXPECT_EQ(samples[i].discontinuity, c.discontinuity[i]) << "sample " << i;
        }
    }
}

TEST(VideoSource, ReleaseEndsTheStreamWithoutStoringAResult) {
    Fed fed;
    ASSERT_EQ(fed.host.run(), S_OK);
    ASSERT_EQ(WaitForSingleObject(fed.events[1], 5000), WAIT_OBJECT_0);
    fed.filter->ReleaseFilterData();
    EXPECT_EQ(WaitForSingleObject(fed.events[2], 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(fed.sink->wait_end_of_stream());
    EXPECT_EQ(fed.filter->TakeLastDeliverResult(), S_OK);
}

TEST(VideoSource, ARefusedDeliveryIsStoredAndWakesTheFeeder) {
    Fed fed;
    fed.sink->answer_at(2, S_FALSE);
    ASSERT_EQ(fed.host.run(), S_OK);
    fed.add(1);
    fed.add(2); // copied, then refused downstream
    // The pin's call without a sample wakes a feeder waiting for the next buffer. Its "done"
    // signal may merge with the copy's, which add() has already taken.
    EXPECT_EQ(WaitForSingleObject(fed.events[1], 5000), WAIT_OBJECT_0);
    EXPECT_EQ(fed.filter->TakeLastDeliverResult(), S_FALSE);
    EXPECT_EQ(fed.filter->TakeLastDeliverResult(), S_OK);
    EXPECT_EQ(fed.sink->samples().size(), 1u);
    // Downstream sees the stream end, so that a file is finished without waiting for the pin.
    EXPECT_TRUE(fed.sink->wait_end_of_stream());
}

} // namespace

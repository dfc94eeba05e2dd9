// Intelligent connect through the colour converter, and the graph's clock.
#include "media_filters.h"

#include <gtest/gtest.h>

namespace {

using velm::com::ComPtr;

// GetBitmapSize reads width, height and bits, so the header is filled first and biSizeImage after
// it. For 4 x 2 at 16 bits that is 2 rows of 8 bytes, 16 in all. The frame time of 400'000 units
// of 100 ns is 40 ms, or 25 frames a second.
CMediaType video_type(const GUID& subtype, WORD bits, DWORD compression, LONG width, LONG height) {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    vih->AvgTimePerFrame = 400'000;
    vih->bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, bits, compression, 0, 0, 0, 0, 0};
    vih->bmiHeader.biSizeImage = GetBitmapSize(&vih->bmiHeader);
    mt.SetSampleSize(vih->bmiHeader.biSizeImage);
    return mt;
}

class GraphConnect : public MediaGraph {
protected:
    void SetUp() override {
        MediaGraph::SetUp();
        source_ = add<PushSource>(u"Source");
        sink_ = add<RecordingSink>(u"Sink");
    }

    // Borrowed pointers: held_ in MediaGraph owns both filters, so they are good until TearDown.
    PushSource* source_ = nullptr;
    RecordingSink* sink_ = nullptr;
};

TEST_F(GraphConnect, ConvertsThroughTheColourConverterWhenNoTypeIsShared) {
    source_->pin.types = {video_type(MEDIASUBTYPE_UYVY, 16, MAKEFOURCC('U', 'Y', 'V', 'Y'), 4, 2)};
    sink_->pin.accept = [](const CMediaType& mt) { return mt.subtype == MEDIASUBTYPE_RGB24; };
    ASSERT_EQ(graph_->Connect(&source_->pin, &sink_->pin), S_OK);
    // Source, sink and the converter that Connect put between them.
    EXPECT_EQ(members().size(), 3u);
    EXPECT_EQ(graph_->Connect(&source_->pin, &sink_->pin), VFW_E_ALREADY_CONNECTED);

    ASSERT_EQ(control_->Run(), S_OK);
    // Top row black (Y 16), bottom row white (Y 235), no colour.
    const BYTE uyvy[16] = {128, 16,  128, 16,  128, 16,  128, 16,
                           128, 235, 128, 235, 128, 235, 128, 235};
    ASSERT_EQ(source_->pin.push(uyvy, sizeof uyvy, 0, 400'000), S_OK);
    ASSERT_EQ(sink_->pin.samples.size(), 1u);
    const auto& rgb = sink_->pin.samples[0].data;
    // Four pixels of three bytes make 12, already a multiple of 4, so the rows carry no padding.
    ASSERT_EQ(rgb.size(), 24u); // two rows of 12 bytes
    // Video range maps Y 235 to (235 - 16) * 255 / 219 = 255 and Y 16 to 0; the bounds leave 2 for
    // rounding. Positive height means bottom-up rows, so white fills the first 12 bytes.
    for (int i = 0; i < 12; ++i) {
        EXPECT_GE(rgb[size_t(i)], 253) << "the bottom row comes first in RGB";
        EXPECT_LE(rgb[size_t(12 + i)], 2);
    }
    EXPECT_EQ(sink_->pin.samples[0].start, 0);
}

// No colour converter can produce audio, so whatever Connect tries must be taken out again,
// leaving the two original members and a free source pin.
TEST_F(GraphConnect, FailsWithItsOwnErrorAndLeavesNoConverterBehind) {
    source_->pin.types = {video_type(MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), 4, 2)};
    sink_->pin.accept = [](const CMediaType& mt) { return mt.majortype == MEDIATYPE_Audio; };
    EXPECT_EQ(graph_->Connect(&source_->pin, &sink_->pin), VFW_E_CANNOT_CONNECT);
    EXPECT_EQ(members(), (std::vector<std::u16string>{u"Source", u"Sink"}));
    EXPECT_FALSE(source_->pin.IsConnected());
}

class GraphClock : public GraphConnect {
protected:
    void SetUp() override {
        GraphConnect::SetUp();
        // No test code sets a clock, so finding one here shows that the graph gave it to the sink.
        ASSERT_EQ(sink_->GetSyncSource(clock_.put()), S_OK);
        ASSERT_TRUE(clock_);
    }
    // The clock has to go before the base TearDown, which ends with CoUninitialize.
    void TearDown() override {
        clock_.reset();
        GraphConnect::TearDown();
    }
    REFERENCE_TIME now() {
        REFERENCE_TIME t = 0;
        clock_->GetTime(&t);
        return t;
    }
    ComPtr<IReferenceClock> clock_;
};

TEST_F(GraphClock, AdviseTimeSetsTheEventOnceItsTimeHasCome) {
    // Auto-reset: a successful wait clears the event, so the second wait below can succeed only
    // through a new signal.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const REFERENCE_TIME base = now();
    DWORD_PTR cookie = 0;
    ASSERT_EQ(clock_->AdviseTime(base, 200'000, HEVENT(event), &cookie), S_OK);
    ASSERT_EQ(WaitForSingleObject(event, 10'000), WAIT_OBJECT_0);
    EXPECT_GE(now(), base + 200'000);
    EXPECT_EQ(clock_->Unadvise(cookie), S_FALSE) << "a one-shot advise is gone once it fired";

    // A time already past fires at once.
    ASSERT_EQ(clock_->AdviseTime(base, 0, HEVENT(event), &cookie), S_OK);
    EXPECT_EQ(WaitForSingleObject(event, 10'000), WAIT_OBJECT_0);
    EXPECT_EQ(clock_->AdviseTime(base, 0, HEVENT(event), nullptr), E_POINTER);
    // The due time is the sum of both arguments, and a sum of 0 is refused.
    EXPECT_EQ(clock_->AdviseTime(0, 0, HEVENT(event), &cookie), E_INVALIDARG);
    CloseHandle(event);
}

TEST_F(GraphClock, AdvisePeriodicReleasesTheSemaphoreEachPeriodUntilUnadvised) {
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1000, nullptr);
    const REFERENCE_TIME start = now() + 50'000;
    DWORD_PTR cookie = 0;
    EXPECT_EQ(clock_->AdvisePeriodic(start, 0, HSEMAPHORE(semaphore), &cookie), E_INVALIDARG);
    ASSERT_EQ(clock_->AdvisePeriodic(start, 100'000, HSEMAPHORE(semaphore), &cookie), S_OK);
    // Releases fall at start, start + 100'000 and start + 200'000, so the third wait cannot end
    // before start plus two periods.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(WaitForSingleObject(semaphore, 10'000), WAIT_OBJECT_0) << "period " << i;
    EXPECT_GE(now(), start + 2 * 100'000);
    // Unlike a one-shot advise, this one is still registered after firing. It has to be cancelled
    // before the handle is closed, or the clock would release a closed semaphore.
    EXPECT_EQ(clock_->Unadvise(cookie), S_OK);
    EXPECT_EQ(clock_->Unadvise(cookie), S_FALSE);
    CloseHandle(semaphore);
}

} // namespace

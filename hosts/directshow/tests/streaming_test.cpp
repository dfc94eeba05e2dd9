// What the pins deliver into a recording sink on a stepped board: the rows of each video type,
// progressive and interlaced, whole audio blocks with their times, refused deliveries, and the
// end of a grab when the input changes.
#include "capture_fixture.h"

#include "velm/kernel/test_api.h"

#include <evcode.h>

namespace {

using StreamingTest = CaptureTest;

// The 8-bit luma the ramp pattern gives picture row r.
uint8_t ramp(long r) {
    // The ramp wraps after 256 rows: row 300 gives 44, and rows 16 and 272 both give 16.
    return uint8_t(r % 256);
}

// One connection to test: caps is the index of the media type, 0 for YUY2, 1 for 24-bit RGB, 2 for
// UYVY and 3 for 32-bit RGB.
struct Layout {
    int caps;
    const char* standard;
    long width, height;
};

// Checks the rows of one video sample against the ramp: Y bytes for YUY2 and UYVY, grey pixels
// for the RGB types, bottom-up, black for luma 16 and near white for 235.
void expect_ramp(const std::vector<uint8_t>& bytes, int caps, long width, long height) {
    const long bytes_per_pixel[] = {2, 3, 2, 4};
    // The row length comes from the buffer, not from the width, so padded rows work too: 1536 * 4
    // * 720 bytes over 720 rows give 6144, though a 1280 pixel picture fills only 5120.
    const long row = long(bytes.size()) / height;
    ASSERT_GE(row, width * bytes_per_pixel[caps]);
    for (long r = 0; r < height; ++r) {
        SCOPED_TRACE("picture row " + std::to_string(r));
        if (caps == 0 || caps == 2) {
            const uint8_t* line = bytes.data() + r * row;
            // YUY2 has luma in the even bytes, UYVY in the odd ones. At width 1920 the last luma
            // byte of a row is 3838 or 3839.
            const long y = caps == 0 ? 0 : 1;
            ASSERT_EQ(line[y], ramp(r));
            ASSERT_EQ(line[y + 2 * (width - 1)], ramp(r));
            continue;
        }
        // The RGB types are stored from the bottom up: picture row 0 is the last row of the
        // buffer, row 719 of 720.
        const uint8_t* line = bytes.data() + (height - 1 - r) * row;
        const long last = (width - 1) * bytes_per_pixel[caps];
        // First and last pixel must agree and the three colours be equal. The level itself is
        // checked only for luma 16 and 235.
        ASSERT_EQ(line[0], line[last]);
        ASSERT_EQ(line[0], line[1]);
        ASSERT_EQ(line[1], line[2]);
        if (caps == 3) {
            ASSERT_EQ(line[3], 0);
        }
        if (ramp(r) == 16) {
            ASSERT_EQ(line[0], 0);
        }
        if (ramp(r) == 235) {
            ASSERT_EQ(line[0], 254);
        }
    }
}

TEST_F(StreamingTest, VideoRowsOfEachTypeProgressiveAndInterlaced) {
    const Layout layouts[] = {{0, "1080i50", 1920, 1080}, {1, "1080i50", 1920, 1080},
                              {2, "1080i50", 1920, 1080}, {3, "1080i50", 1920, 1080},
                              {0, "720p50", 1280, 720},   {1, "720p50", 1280, 720},
                              {2, "720p50", 1280, 720},   {3, "720p50", 1280, 720}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(std::string(l.standard) + " caps " + std::to_string(l.caps));
        boot({BoardSpec{l.standard, velm::sim::Pattern::ramp}});
        ComPtr<IBaseFilter> filter = create(CLSID_VelmCapture);
        ASSERT_TRUE(filter);
        RecordingSink* sink = nullptr;
        {
            GraphHost host;
            sink = connect_sink(host, filter.get(), l.caps);
            // Set before the run, so that the bytes of the first sample are kept as well.
            sink->keep_bytes();
            ASSERT_EQ(host.run(), S_OK);
            step(2);
            ASSERT_TRUE(sink->wait_samples(2));
            ASSERT_EQ(host.stop(), S_OK);
        }
        const auto samples = sink->samples();
        ASSERT_EQ(samples.size(), 2u);
        // Times from the frame count at the input's rate (25 frames, 50 frames).
        const REFERENCE_TIME frame = l.standard[4] == 'i' ? 400000 : 200000;
        // The fifth character tells the standards apart: i in 1080i50, 5 in 720p50. In units of
        // 100 ns a frame lasts 400000 (40 ms) or 200000 (20 ms), and the second sample starts one
        // frame in.
        EXPECT_EQ(samples[1].start, frame);
        EXPECT_EQ(samples[1].stop, 2 * frame);
        EXPECT_TRUE(samples[1].sync);
        // A failed ASSERT in the helper leaves only the helper; the loop goes on with the next
        // layout.
        expect_ramp(samples[1].bytes, l.caps, l.width, l.height);
        filter.reset();
        CoFreeUnusedLibraries();
    }
}

TEST_F(StreamingTest, WiderRgb32ConnectionCopiesTheFrameAndClearsTheRest) {
    boot({BoardSpec{"720p50", velm::sim::Pattern::ramp}});
    ComPtr<IBaseFilter> filter = create(CLSID_VelmCapture);
    ASSERT_TRUE(filter);
    auto config = query<IAMStreamConfig>(output_pin(filter.get()).get(), IID_IAMStreamConfig);
    AM_MEDIA_TYPE* mt = nullptr;
    // Room for the VIDEO_STREAM_CONFIG_CAPS that GetStreamCaps writes.
    BYTE caps[128] = {};
    ASSERT_EQ(config->GetStreamCaps(3, &mt, caps), S_OK);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(mt->pbFormat);
    // The header's width sets the row length in the buffer: 1536 * 4 = 6144 bytes a row, 4423680
    // for 720 rows. Both size fields have to follow it.
    vih->bmiHeader.biWidth = 1536;
    vih->bmiHeader.biSizeImage = 1536 * 4 * 720;
    mt->lSampleSize = vih->bmiHeader.biSizeImage;
    // Set before the pins connect, so that the connection is made with the wider format.
    ASSERT_EQ(config->SetFormat(mt), S_OK);
    // The caller owns the type that GetStreamCaps returned and frees it with its format block.
    DeleteMediaType(mt);
    GraphHost host;
    RecordingSink* sink = connect_sink(host, filter.get());
    sink->keep_bytes();
    ASSERT_EQ(host.run(), S_OK);
    step(1);
    ASSERT_TRUE(sink->wait_samples(1));
    ASSERT_EQ(host.stop(), S_OK);
    const auto bytes = sink->samples()[0].bytes;
    ASSERT_EQ(bytes.size(), size_t(1536 * 4 * 720));
    expect_ramp(bytes, 3, 1280, 720);
    // In each row, bytes 0 to 5119 are picture and 5120 to 6143 must be zero.
    for (long k = 0; k < 720; ++k)
        for (long x = 1280 * 4; x < 1536 * 4; ++x)
            ASSERT_EQ(bytes[size_t(k * 1536 * 4 + x)], 0) << k << " " << x;
}

TEST_F(StreamingTest, AudioSamplesCarryWholeBlocksStampedFromTheSamples) {
    for (int bits : {16, 24}) {
        SCOPED_TRACE(bits);
        boot();
        ComPtr<IBaseFilter> filter = create(CLSID_VelmAudioCapture);
        ASSERT_TRUE(filter);
        RecordingSink* sink = nullptr;
        {
            GraphHost host;
            sink = connect_sink(host, filter.get(), bits == 24 ? 1 : 0);
            ASSERT_EQ(host.run(), S_OK);
            step_audio(3);
            ASSERT_TRUE(sink->wait_samples(3));
            ASSERT_EQ(host.stop(), S_OK);
        }
        EXPECT_EQ(format_value(u"AudioFormat"), bits == 24 ? 1u : 0u);
        const auto samples = sink->samples();
        ASSERT_EQ(samples.size(), 3u);
        for (size_t n = 0; n < 3; ++n) {
            // Two channels of bits / 8 bytes make bits / 4 bytes a sample: 8000 bytes a block at
            // 16 bits, 12000 at 24.
            EXPECT_EQ(samples[n].length, 2000 * bits / 4);
            // Multiplied before dividing, so rounding does not add up over the blocks: the times
            // are 0, 416666, 833333 and 1250000, where adding 416666 three times would give
            // 1249998.
            EXPECT_EQ(samples[n].start, REFERENCE_TIME(n) * 2000 * 10000000 / 48000);
            EXPECT_EQ(samples[n].stop, REFERENCE_TIME(n + 1) * 2000 * 10000000 / 48000);
        }
        // One end of stream for the whole run, counted after the stop.
        EXPECT_EQ(sink->end_of_stream_count(), 1);
        filter.reset();
        CoFreeUnusedLibraries();
    }
}

TEST_F(StreamingTest, RefusedDeliveryIsNotCounted) {
    boot();
    ComPtr<IBaseFilter> filter = create(CLSID_VelmCapture);
    ASSERT_TRUE(filter);
    GraphHost host;
    RecordingSink* sink = connect_sink(host, filter.get());
    // One of the three deliveries is answered with S_FALSE, which is a success code but still
    // means refused, so two remain to be counted.
    sink->answer_at(2, S_FALSE);
    ASSERT_EQ(host.run(), S_OK);
    step(3);
    ASSERT_TRUE(sink->wait_samples(2));
    auto dropped = query<IAMDroppedFrames>(filter.get(), IID_IAMDroppedFrames);
    long delivered = -1;
    // The third frame is counted once the callback returns: wait for the stop.
    ASSERT_EQ(host.stop(), S_OK);
    EXPECT_EQ(dropped->GetNumNotDropped(&delivered), S_OK);
    EXPECT_EQ(delivered, 2);
    const auto samples = sink->samples();
    // The frame after the refused one keeps the count's time.
    EXPECT_EQ(samples[1].start, 400000);
}

TEST_F(StreamingTest, InputChangeEndsTheStreamAndReportsTheDeviceLostTwice) {
    boot();
    ComPtr<IBaseFilter> filter = create(CLSID_VelmCapture);
    ASSERT_TRUE(filter);
    GraphHost host;
    RecordingSink* sink = connect_sink(host, filter.get());
    ASSERT_EQ(host.run(), S_OK);
    step(1);
    ASSERT_TRUE(sink->wait_samples(1));
    // The input changes while the graph runs; what follows must come from the filter, without a
    // stop from the host.
    ASSERT_TRUE(board().change_standard("720p50", 0));
    ASSERT_TRUE(velm::kernel::test::wait_idle(0));
    ASSERT_TRUE(sink->wait_end_of_stream(1));
    // The events are taken one after the other, so the later wait for the same code finds the
    // second report.
    const auto lost = host.wait_event(EC_DEVICE_LOST);
    ASSERT_TRUE(lost);
    // The event names the device by its interface pointer, compared here as an address.
    EXPECT_EQ(lost->p1, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(filter.get())));
    EXPECT_EQ(lost->p2, 0);
    const auto again = host.wait_event(EC_DEVICE_LOST);
    ASSERT_TRUE(again);
    // In this event a second parameter of 0 means the device was lost, and 1 that it is available
    // again.
    EXPECT_EQ(again->p2, 1);
    EXPECT_EQ(count_traces(u"CVelmStream->SDIGrabVideoCallback->DMA_STATUS_DICONNECTED"), 1u);
    // Stopping must still succeed after the stream has already ended.
    EXPECT_EQ(host.stop(), S_OK);
}

TEST_F(StreamingTest, TimecodeCountsDeliveredFrames) {
    boot();
    ComPtr<IBaseFilter> filter = create(CLSID_VelmCapture);
    ASSERT_TRUE(filter);
    GraphHost host;
    RecordingSink* sink = connect_sink(host, filter.get());
    ASSERT_EQ(host.run(), S_OK);
    step(3);
    ASSERT_TRUE(sink->wait_samples(3));
    // Stopped first, so the count is final when the reader is asked.
    ASSERT_EQ(host.stop(), S_OK);
    auto reader = query<IAMTimecodeReader>(filter.get(), IID_IAMTimecodeReader);
    TIMECODE_SAMPLE sample{};
    sample.dwFlags = ED_DEVCAP_TIMECODE_READ;
    ASSERT_EQ(reader->GetTimecode(&sample), S_OK);
    EXPECT_EQ(sample.timecode.dwFrames, 0x00000003u);
    EXPECT_EQ(sample.timecode.wFrameRate, 0);
    // The same structure is used again: the rate was 0 after the first call, so the one found
    // below comes from the second.
    sample.dwFlags = 0;
    ASSERT_EQ(reader->GetTimecode(&sample), S_OK);
    EXPECT_EQ(sample.timecode.dwFrames, 3u);
    EXPECT_EQ(sample.timecode.wFrameRate, ED_FORMAT_SMPTE_25);
    EXPECT_EQ(sample.timecode.wFrameFract, 0x1000);
    long mode = 0, line = 0;
    EXPECT_EQ(reader->GetTCRMode(0, &mode), S_OK);
    EXPECT_EQ(mode, 4513);
    EXPECT_EQ(reader->get_VITCLine(&line), S_OK);
    EXPECT_EQ(line, 11);
}

} // namespace

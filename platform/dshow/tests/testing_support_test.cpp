// The shared test support: the scripted source and the recording sink in a real graph, and the
// AVI judge on a file the FFmpeg tools wrote themselves.
#include "velm/dshow/testing/graph_host.h"
#include "velm/dshow/testing/media_types.h"
#include "velm/dshow/testing/push_source.h"
#include "velm/dshow/testing/recording_sink.h"
#include "velm/testsupport/avi_judge.h"

#include <gtest/gtest.h>

#include <fstream>

// Runs a scripted source into a recording sink inside a graph and compares what the sink noted
// with the script, then tries the AVI helpers on a file made from known pixels. Chain builds and
// connects the pair for the first two tests, which push their script before they run the graph.
// Samples travel on another thread, so the wait calls come before the checks. The last test uses
// no graph: it checks the same file by stream properties, by decoded frames and by RIFF chunks.
CFactoryTemplate g_Templates[] = {{u"unused", &GUID_NULL, nullptr, nullptr, nullptr}};
// Zero means that no class is served; the single row is there because a C++ array cannot be empty.
int g_cTemplates = 0;

using namespace velm::dshow::testing;
using namespace velm::testsupport;

namespace {

struct Chain {
    Chain(const CMediaType& mt) {
        HRESULT hr = S_OK;
        source = new PushSource(mt, &hr);
        sink = new RecordingSink(&hr);
        source_ref = ComPtr<IBaseFilter>::share(source);
        sink_ref = ComPtr<IBaseFilter>::share(sink);
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
        EXPECT_EQ(host.add(source, u"Source"), S_OK);
        EXPECT_EQ(host.add(sink, u"Sink"), S_OK);
        EXPECT_EQ(host.connect(source, sink), S_OK);
    }
    // Declared first and so destroyed last, after the filters and the graph have gone.
    TempHome home;
    GraphHost host;
    PushSource* source;
    RecordingSink* sink;
    ComPtr<IBaseFilter> source_ref, sink_ref;
};

TEST(TestingSupport, SourceDeliversTheScriptAndTheSinkRecordsIt) {
    const CMediaType mt = video_type(VideoKind::RGB24, 16, 8, 400'000);
    Chain c(mt);
    // The numbers are frame positions: at 400'000 units of 100 ns each (40 ms), frame 4 starts at
    // 1'600'000. The jump from 1 to 4 is why the third sample is expected to be a discontinuity.
    auto frames = video_frames(mt, {0, 1, 4});
    frames[1].sync = false;
    c.source->push(frames);
    c.source->end();
    ASSERT_EQ(c.host.run(), S_OK);
    ASSERT_TRUE(c.sink->wait_end_of_stream());
    ASSERT_TRUE(c.host.wait_event(EC_COMPLETE));

    const auto got = c.sink->samples();
    ASSERT_EQ(got.size(), 3u);
    const REFERENCE_TIME starts[] = {0, 400'000, 1'600'000};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        // 16 pixels of 3 bytes make a 48-byte row, which needs no padding, so 8 rows give 384
        // bytes.
        EXPECT_EQ(got[i].length, long(image_bytes(mt)));
        EXPECT_EQ(got[i].hash, fnv1a(frames[i].bytes.data(), frames[i].bytes.size()));
        EXPECT_EQ(got[i].start, starts[i]);
        EXPECT_EQ(got[i].stop, starts[i] + 400'000);
        EXPECT_EQ(got[i].sync, i != 1);
        EXPECT_EQ(got[i].discontinuity, i == 2);
    }
}

TEST(TestingSupport, ScriptedAnswerEndsTheStreamAndTheGateHoldsUntilStop) {
    const CMediaType mt = audio_type(16);
    Chain c(mt);
    c.sink->answer_at(2, E_FAIL);
    c.source->push(audio_blocks(mt, 3, 1920));
    ASSERT_EQ(c.host.run(), S_OK);
    ASSERT_TRUE(c.source->wait_deliveries(2));
    // The third block is not delivered: the failure for the second one ends the loop.
    EXPECT_EQ(c.source->deliveries(), (std::vector<HRESULT>{S_OK, E_FAIL}));
    // The refused sample is answered but not recorded.
    EXPECT_EQ(c.sink->samples().size(), 1u);
    EXPECT_EQ(c.sink->end_of_stream_count(), 0);
    ASSERT_EQ(c.host.stop(), S_OK);

    c.sink->close_gate();
    ASSERT_EQ(c.host.run(), S_OK);
    // Makes sure that a sample has reached the gate; otherwise Stop could come first and prove
    // nothing.
    ASSERT_TRUE(c.sink->wait_blocked());
    EXPECT_EQ(c.host.stop(), S_OK); // releases the Receive waiting at the gate
}

TEST(TestingSupport, JudgeReadsAnAviTheToolsWrote) {
    TempHome home;
    const CMediaType mt = video_type(VideoKind::RGB24, 16, 8, 400'000);
    std::vector<uint8_t> images;
    for (int n = 0; n < 3; ++n) {
        auto image = pattern_image(mt, n);
        images.insert(images.end(), image.begin(), image.end());
    }
    const auto raw = home.path() / "f.raw", avi = home.path() / "f.avi";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before ffmpeg opens it.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(images.data()), std::streamsize(images.size()));
    // The pixels go in unchanged; -flipped_raw_rgb 1 only declares the rows to be bottom-up, so a
    // decoder turns each image over. The reference hashes must be taken in that same orientation.
    ASSERT_EQ(run_process({"ffmpeg", "-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt",
                           "bgr24", "-s", "16x8", "-r", "25", "-i", raw.string(), "-c:v",
                           "rawvideo", "-flipped_raw_rgb", "1", avi.string()})
                  .status,
              0);

    const Probe p = probe(avi);
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.streams.size(), 1u);
    EXPECT_EQ(p.streams[0].codec_name, "rawvideo");
    EXPECT_EQ(p.streams[0].pix_fmt, "bgr24");
    EXPECT_EQ(p.streams[0].r_frame_rate, "25/1");
    EXPECT_EQ(p.streams[0].nb_frames, 3);
    EXPECT_EQ(p.streams[0].height, 8);
    EXPECT_EQ(decode_errors(avi), "");

    const auto decoded = framemd5(avi);
    ASSERT_EQ(decoded.size(), 3u);
    // Computed from the raw pixels without the AVI, so equal hashes show that the container kept
    // every image intact.
    const auto reference = framemd5_raw(images, "bgr24", 16, 8, true);
    ASSERT_EQ(reference.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(decoded[i].md5, reference[i].md5) << i;

    const RiffFile riff = walk_riff(avi);
    EXPECT_TRUE(riff.complete);
    ASSERT_EQ(riff.chunks.size(), 1u);
    EXPECT_EQ(riff.chunks[0].list_type, "AVI ");
    // A chunk id starts with its stream number: stream 00 has one video chunk for each of the 3
    // frames.
    EXPECT_EQ(find_chunks(riff.chunks, "00dc").size(), 3u);
    EXPECT_EQ(find_chunks(riff.chunks, "idx1").size(), 1u);
}

} // namespace

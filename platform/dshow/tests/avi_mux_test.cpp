// The AVI multiplexer and the file writer in a graph: files judged by ffprobe, by the frames
// ffmpeg decodes next to the same images through its rawvideo input, and by their chunks.
#include "velm/dshow/test_api.h"
#include "velm/dshow/testing/avi_graph.h"
#include "velm/dshow/testing/graph_host.h"
#include "velm/dshow/testing/media_types.h"
#include "velm/dshow/testing/push_source.h"
#include "velm/win32/paths.h"
#include "velm/testsupport/avi_judge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

// Needed to link against the DirectShow base classes, which name both; no class is registered
// through them.
CFactoryTemplate g_Templates[] = {{u"unused", &GUID_NULL, nullptr, nullptr, nullptr}};
int g_cTemplates = 0;

using namespace velm::dshow::testing;
using namespace velm::testsupport;

namespace {

constexpr int kWidth = 34, kHeight = 20; // rows of every depth need padding
// 10,000,000 / 333,667 is about 29.97 frames a second, a rate that is not a whole number.
constexpr REFERENCE_TIME k25fps = 400'000, k2997fps = 333'667;

struct TableCase {
    VideoKind video;
    int audio_bits; // 0: no audio
};

class AviTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(AviTable, FileReadsBackExactly) {
    const TableCase c = GetParam();
    AviGraph g;
    const CMediaType vt = video_type(c.video, kWidth, kHeight, k25fps, c.video == VideoKind::YUY2);
    PushSource* video = g.add_source(vt);
    const auto frames = video_frames(vt, {0, 1, 2, 3, 4});
    // Pushed before the graph is even connected: the source keeps its script until the graph
    // streams.
    video->push(frames);
    video->end();
    std::vector<ScriptedSample> blocks;
    if (c.audio_bits) {
        const CMediaType at = audio_type(c.audio_bits);
        // 1920 samples at 48 kHz last 40 ms, as long as one video frame, so five blocks match the
        // five frames. The buffer holds one block: 1920 * 24 / 4 = 11,520 bytes at 24 bits.
        PushSource* audio = g.add_source(at, 1920 * c.audio_bits / 4);
        blocks = audio_blocks(at, 5, 1920);
        audio->push(blocks);
        audio->end();
    }
    ASSERT_EQ(g.connect_writer(), S_OK);
    ASSERT_EQ(g.host.run(), S_OK);
    ASSERT_TRUE(g.host.wait_event(EC_COMPLETE)); // the trailer is written once both ended
    ASSERT_EQ(g.host.stop(), S_OK);

    const Probe p = probe(g.path());
    ASSERT_TRUE(p.ok) << p.error;
    // Streams are numbered in the order the sources were added, video first.
    ASSERT_EQ(p.streams.size(), c.audio_bits ? 2u : 1u);
    const ProbedStream& v = p.streams[0];
    EXPECT_EQ(v.codec_type, "video");
    EXPECT_EQ(v.codec_name, "rawvideo");
    EXPECT_EQ(v.pix_fmt, ffmpeg_pix_fmt(c.video));
    EXPECT_EQ(v.width, kWidth);
    EXPECT_EQ(v.height, kHeight);
    EXPECT_EQ(v.r_frame_rate, "25/1");
    EXPECT_EQ(v.nb_frames, 5);
    EXPECT_EQ(decode_errors(g.path()), "");
    expect_same_frames(g.path(), c.video, vt, frames);
    if (c.audio_bits) {
        const ProbedStream& a = p.streams[1];
        EXPECT_EQ(a.codec_name, c.audio_bits == 16 ? "pcm_s16le" : "pcm_s24le");
        EXPECT_EQ(a.sample_rate, 48000);
        EXPECT_EQ(a.channels, 2);
        // Decoded to the depth that went in, so no conversion stands between the two and the bytes
        // must be equal.
        EXPECT_EQ(decoded_audio(g.path(), c.audio_bits == 16 ? "s16le" : "s24le"), joined(blocks));
    }
}

// Crosses each picture kind with no audio, 16-bit and 24-bit audio.
std::vector<TableCase> table_cases() {
    std::vector<TableCase> cases;
    for (VideoKind kind : kVideoKinds)
        for (int bits : {0, 16, 24})
            cases.push_back({kind, bits});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Uncompressed, AviTable, ::testing::ValuesIn(table_cases()),
                         [](const auto& info) {
                             return std::string(name_of(info.param.video)) + "_audio" +
                                    std::to_string(info.param.audio_bits);
                         });

// Frames the source left out (a jump in the start times) are empty chunks that count as frames;
// the graph here is made by the capture graph builder, as SetOutputFileName makes it.
TEST(AviMux, GapsBecomeEmptyFramesThroughTheBuilderGraph) {
    // Declared before the graph and so destroyed after it, when the graph no longer writes below
    // this directory.
    TempHome home;
    GraphHost host;
    ComPtr<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICaptureGraphBuilder2, builder.put_void()),
              S_OK);
    // Must come before SetOutputFileName, or the builder would make a graph of its own and the
    // filters would not land in the host's.
    ASSERT_EQ(builder->SetFiltergraph(host.graph()), S_OK);
    const auto path = home.path() / "gaps.avi";
    ComPtr<IBaseFilter> mux;
    ComPtr<IFileSinkFilter> sink;
    // Creates the mux and the file writer, adds them to the graph and connects them, so
    // connect_writer has no part in this test.
    ASSERT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, path.u16string().c_str(), mux.put(),
                                         sink.put()),
              S_OK);
    const CMediaType vt = video_type(VideoKind::RGB24, kWidth, kHeight, k2997fps);
    HRESULT hr = S_OK;
    auto* video = new PushSource(vt, &hr);
    // Keeps the source alive for the raw pointer, which is used until the deliveries are printed.
    ComPtr<IBaseFilter> held = ComPtr<IBaseFilter>::share(video);
    ASSERT_EQ(host.add(video, u"Video"), S_OK);
    // No category, no media type and no compressor: the builder takes the source's output as it is
    // and connects it to the mux.
    ASSERT_EQ(builder->RenderStream(nullptr, nullptr, video, nullptr, mux.get()), S_OK);
    // Numbers 2, 3, 6, 7 and 8 are left out, so five images and five empty chunks make the ten
    // frames expected below.
    const auto frames = video_frames(vt, {0, 1, 4, 5, 9});
    video->push(frames);
    video->end();
    ASSERT_EQ(host.run(), S_OK);
    ASSERT_TRUE(host.wait_event(EC_COMPLETE)) << ::testing::PrintToString(video->deliveries());
    ASSERT_EQ(host.stop(), S_OK);

    const Probe p = probe(path);
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.streams.size(), 1u);
    EXPECT_EQ(p.streams[0].r_frame_rate, "10000000/333667");
    EXPECT_EQ(p.streams[0].nb_frames, 10);
    EXPECT_EQ(decode_errors(path), "");
    // The frame count from ffprobe does not tell empty chunks from full ones, so the chunks
    // themselves are read.
    const RiffFile riff = walk_riff(path);
    EXPECT_TRUE(riff.complete);
    std::vector<uint32_t> sizes;
    for (const RiffChunk* c : find_chunks(riff.chunks, "00dc"))
        sizes.push_back(c->size);
    const uint32_t image = uint32_t(image_bytes(vt));
    // One entry for each frame number from 0 to 9, with a zero where the source skipped it.
    EXPECT_EQ(sizes, (std::vector<uint32_t>{image, image, 0, 0, image, image, 0, 0, 0, image}));
}

// An input connected but never fed does not hold the other streams back; the trailer comes at
// Stop. Connecting an input leaves exactly one free input.
TEST(AviMux, UnfedAudioInputDoesNotStallVideo) {
    AviGraph g;
    const CMediaType vt = video_type(VideoKind::RGB24, kWidth, kHeight, k25fps);
    PushSource* video = g.add_source(vt);
    // Gets neither samples nor an end of stream, so the graph cannot complete; the test waits for
    // the video deliveries instead of EC_COMPLETE.
    g.add_source(audio_type(16), 7680);
    ASSERT_EQ(g.connect_writer(), S_OK);
    int free_inputs = 0, inputs = 0;
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(g.mux->EnumPins(pins.put()), S_OK);
    for (IPin* pin = nullptr; pins->Next(1, &pin, nullptr) == S_OK;) {
        // Next hands out a pin with a reference, which held gives back at the end of each turn;
        // peer does so for the pin at the other end.
        ComPtr<IPin> held(pin), peer;
        PIN_DIRECTION dir;
        pin->QueryDirection(&dir);
        inputs += dir == PINDIR_INPUT;
        // ConnectedTo fails on an unconnected pin, which is how a free input is counted.
        free_inputs += dir == PINDIR_INPUT && FAILED(pin->ConnectedTo(peer.put()));
    }
    // Video, audio and the one still free.
    EXPECT_EQ(inputs, 3);
    EXPECT_EQ(free_inputs, 1);

    ASSERT_EQ(g.host.run(), S_OK);
    // There is no end() after this, which leaves the writing of the trailer to Stop.
    video->push(video_frames(vt, {0, 1, 2}));
    ASSERT_TRUE(video->wait_deliveries(3));
    EXPECT_EQ(video->deliveries(), (std::vector<HRESULT>{S_OK, S_OK, S_OK}));
    ASSERT_EQ(g.host.stop(), S_OK);

    const Probe p = probe(g.path());
    ASSERT_TRUE(p.ok) << p.error;
    // The audio stream is in the header with its format although no sample ever reached it.
    ASSERT_EQ(p.streams.size(), 2u);
    EXPECT_EQ(p.streams[0].nb_frames, 3);
    EXPECT_EQ(p.streams[1].codec_name, "pcm_s16le");
    EXPECT_EQ(decode_errors(g.path()), "");
}

// The write that finds the disk full fails the very Receive that made it; the stream ends there.
TEST(AviMux, FailedWriteFailsThatReceive) {
    AviGraph g;
    const CMediaType vt = video_type(VideoKind::RGB24, kWidth, kHeight, k25fps);
    PushSource* video = g.add_source(vt);
    ASSERT_EQ(g.connect_writer(), S_OK);
    ASSERT_EQ(g.host.run(), S_OK); // the header is on disk from Pause on
    // Nothing has been pushed yet, so the file's size is that of the header alone.
    const uint64_t header = std::filesystem::file_size(g.path());
    // The 8 bytes are the chunk's id and size. An RGB24 image here is 104 * 20 = 2080 bytes, so a
    // chunk takes 2088.
    const uint64_t chunk = 8 + image_bytes(vt);
    // Two chunks fit and the third runs out halfway: the limit lies 5220 bytes past the header,
    // while three chunks need 6264.
    velm::dshow::test::set_file_writer_limit(header + 2 * chunk + chunk / 2);
    // Four frames are pushed but three deliveries expected: after the failed one the source sends
    // nothing more.
    video->push(video_frames(vt, {0, 1, 2, 3}));
    ASSERT_TRUE(video->wait_deliveries(3));
    EXPECT_EQ(video->deliveries(),
              (std::vector<HRESULT>{S_OK, S_OK, HRESULT_FROM_WIN32(ERROR_DISK_FULL)}));
    // The write error was already reported by Receive and does not make Stop fail.
    EXPECT_EQ(g.host.stop(), S_OK);
}

// Every frame fits but the index does not: the graph hears EC_ERRORABORT with the write's
// HRESULT, whether the file is finished because its streams ended or because the graph stops.
TEST(AviMux, AnIndexThatDoesNotFitAbortsTheGraph) {
    for (const bool ended : {true, false}) {
        SCOPED_TRACE(ended ? "streams ended" : "graph stopped");
        AviGraph g;
        const CMediaType vt = video_type(VideoKind::RGB24, kWidth, kHeight, k25fps);
        PushSource* video = g.add_source(vt);
        ASSERT_EQ(g.connect_writer(), S_OK);
        ASSERT_EQ(g.host.run(), S_OK);
        video->push(video_frames(vt, {0, 1, 2}));
        // The frames must be in the file before its size is taken, or the limit would strike one
        // of them instead of the index.
        ASSERT_TRUE(video->wait_deliveries(3));
        ASSERT_EQ(video->deliveries(), (std::vector<HRESULT>{S_OK, S_OK, S_OK}));
        // Eight more bytes hold a chunk's id and size at most, so no index entry fits.
        velm::dshow::test::set_file_writer_limit(std::filesystem::file_size(g.path()) + 8);
        std::optional<GraphHost::Event> abort;
        if (ended) {
            video->end();
            // With the streams ended, the file is finished while the graph runs, so the event can
            // be waited for. In the other turn that work happens inside Stop, and the event is
            // looked up afterwards.
            abort = g.host.wait_event(EC_ERRORABORT);
        }
        EXPECT_EQ(g.host.stop(), S_OK);
        // Takes the first abort event, and leaves one already caught by the wait in place.
        for (const GraphHost::Event& e : g.host.events())
            if (e.code == EC_ERRORABORT && !abort)
                abort = e;
        // The limit belongs to no graph and would carry over into the next turn. It is lifted
        // before the ASSERT, which may leave the test.
        velm::dshow::test::set_file_writer_limit(0);
        ASSERT_TRUE(abort);
        EXPECT_EQ(HRESULT(abort->p1), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    }
}

// Without AM_FILE_OVERWRITE an existing file is written over but keeps its length; with it the
// file is cut to the AVI.
class ExistingFile : public ::testing::TestWithParam<bool> {};

// Writes a short AVI over a longer file, then compares the list size inside the file with its
// length on disk.
TEST_P(ExistingFile, IsCutOnlyWhenOverwriteIsAsked) {
    const bool overwrite = GetParam();
    AviGraph g;
    const uint64_t old_size = 1 << 20;
    // 1 MiB, far more than two frames of 2080 bytes need. The unnamed stream closes the file at
    // the end of this statement, before the graph opens it.
    std::ofstream(g.path(), std::ios::binary) << std::string(old_size, 'Z');
    ASSERT_EQ(g.sink->SetMode(overwrite ? AM_FILE_OVERWRITE : 0), S_OK);
    const CMediaType vt = video_type(VideoKind::RGB24, kWidth, kHeight, k25fps);
    PushSource* video = g.add_source(vt);
    video->push(video_frames(vt, {0, 1}));
    video->end();
    ASSERT_EQ(g.connect_writer(), S_OK);
    ASSERT_EQ(g.host.run(), S_OK);
    ASSERT_TRUE(g.host.wait_event(EC_COMPLETE));
    ASSERT_EQ(g.host.stop(), S_OK);

    const RiffFile riff = walk_riff(g.path());
    ASSERT_FALSE(riff.chunks.empty());
    EXPECT_EQ(riff.chunks[0].list_type, "AVI ");
    // A list's size field leaves out its own id and size, hence the 8.
    const uint64_t avi_size = riff.chunks[0].size + 8;
    EXPECT_EQ(riff.file_size, overwrite ? avi_size : old_size);
    if (!overwrite) {
        std::ifstream in(g.path(), std::ios::binary);
        // The last old byte lies well past the AVI's end and must be untouched.
        in.seekg(std::streamoff(old_size - 1));
        EXPECT_EQ(in.get(), 'Z');
    }
}

INSTANTIATE_TEST_SUITE_P(Mode, ExistingFile, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Overwrite" : "Keep"; });

// The file is opened and its header written at Pause: the graph cannot pause without them.
TEST(AviMux, PauseFailsWithoutAFileToWrite) {
    {
        // The blocks end each graph before the next one is made.
        AviGraph g;
        g.add_source(video_type(VideoKind::RGB24, kWidth, kHeight, k25fps));
        // The mux has its input connected but no file writer behind it.
        EXPECT_EQ(g.host.pause(), VFW_E_NOT_CONNECTED);
    }
    {
        AviGraph g;
        g.add_source(video_type(VideoKind::RGB24, kWidth, kHeight, k25fps));
        ASSERT_EQ(g.connect_writer(), S_OK);
        // The missing directory is no error yet: SetFileName succeeds, and the failure shows when
        // run has to open the file.
        ASSERT_EQ(g.sink->SetFileName(u"c:\\missing\\out.avi", nullptr), S_OK);
        EXPECT_EQ(g.host.run(), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    }
    AviGraph g; // the header does not fit: the failed file is left alone at Stop
    g.add_source(video_type(VideoKind::RGB24, kWidth, kHeight, k25fps));
    ASSERT_EQ(g.connect_writer(), S_OK);
    // Too little for an AVI header, whose main header and first stream header alone take 56 bytes
    // each.
    velm::dshow::test::set_file_writer_limit(100);
    EXPECT_EQ(g.host.run(), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    EXPECT_EQ(g.host.stop(), S_OK);
}

// Up to 60,000 frames may be left out between two samples; a larger gap fails its Receive.
TEST(AviMux, GapOverSixtyThousandFramesFails) {
    // After frame 0, a sample numbered 60,001 leaves out exactly 60,000 frames and passes; 60,002
    // leaves out 60,001 and fails.
    for (const auto& [last, expected] :
         {std::pair{60'001, S_OK}, std::pair{60'002, E_INVALIDARG}}) {
        SCOPED_TRACE(last);
        AviGraph g;
        const CMediaType vt = video_type(VideoKind::RGB24, kWidth, kHeight, k25fps);
        PushSource* video = g.add_source(vt);
        ASSERT_EQ(g.connect_writer(), S_OK);
        ASSERT_EQ(g.host.run(), S_OK);
        video->push(video_frames(vt, {0, last}));
        // A Receive that fails counts as a delivery too, so both cases reach two.
        ASSERT_TRUE(video->wait_deliveries(2));
        EXPECT_EQ(video->deliveries(), (std::vector<HRESULT>{S_OK, expected}));
    }
}

// Past 1 GiB the file goes on in an AVIX list under an OpenDML index, whose super index was
// reserved in the header for ten hours at the streams' declared rates.
TEST(AviMux, FileOverOneGibibyte) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "a gibibyte through the thread sanitizer takes minutes; the other builds "
                    "write it";
#endif
    AviGraph g;
    constexpr uint64_t kNeeded = 3ull << 30;
    const auto space = std::filesystem::space(velm::win32::drive_c());
    if (space.available < kNeeded)
        GTEST_SKIP() << "needs 3 GiB free below " << velm::win32::drive_c() << ", "
                     << (space.available >> 20) << " MiB are";
    const CMediaType vt = video_type(VideoKind::RGB32, 1920, 1088, k25fps);
    PushSource* video = g.add_source(vt);
    ASSERT_EQ(g.connect_writer(), S_OK);
    ASSERT_EQ(g.host.run(), S_OK);
    // An image is 1920 * 1088 * 4 = 8,355,840 bytes, of which 128 fit into 1 GiB. The four more
    // make 132 frames and carry the file past the mark.
    const int count = int((1ull << 30) / image_bytes(vt)) + 4;
    // One sample is pushed again and again with new times, so the picture is built just once.
    ScriptedSample frame = video_frames(vt, {0})[0];
    for (int i = 0; i < count; ++i) {
        // Frame i waits until i - 2 frames are delivered, frame 10 for 8 of them. So at most three
        // images of 8 MB are pending instead of the whole gibibyte.
        ASSERT_TRUE(video->wait_deliveries(size_t(std::max(0, i - 2)))); // bounded queue
        frame.start = i * k25fps;
        frame.stop = (i + 1) * k25fps;
        video->push(frame);
    }
    video->end();
    ASSERT_TRUE(g.host.wait_event(EC_COMPLETE));
    ASSERT_EQ(g.host.stop(), S_OK);
    EXPECT_EQ(video->deliveries(), std::vector<HRESULT>(size_t(count), S_OK));

    const Probe p = probe(g.path());
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.streams[0].nb_frames, count);
    const RiffFile riff = walk_riff(g.path());
    EXPECT_TRUE(riff.complete);
    // The first list and one AVIX list; the few frames past the mark do not call for a third.
    ASSERT_EQ(riff.chunks.size(), 2u);
    EXPECT_EQ(riff.chunks[1].list_type, "AVIX");
    const auto super = find_chunks(riff.chunks, "indx");
    // One stream, so one super index.
    ASSERT_EQ(super.size(), 1u);
    const double ten_hours = 36'000.0 * double(image_bytes(vt)) * 25;
    // The super index has 24 bytes of fixed fields and 16 for each entry, reckoned here at one
    // entry per GiB. Ten hours are 900,000 frames or about 7003.8 GiB, so at least 7004 entries
    // and 24 + 16 * 7004 = 112,088 bytes.
    EXPECT_GE(super[0]->size, 24 + 16 * uint32_t(std::ceil(ten_hours / (1 << 30))));
}

// Compressed streams go in as they come, under the codec their FOURCC or format tag names.
TEST(AviMux, CompressedStreamsKeepTheirCodec) {
    AviGraph g;
    // A real JPEG image, written to standard output, because decode_errors below has ffmpeg decode
    // the stream.
    const ProcessResult jpeg =
        run_process({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                     "testsrc=size=32x16:rate=1", "-frames:v", "1", "-f", "mjpeg", "-"});
    ASSERT_EQ(jpeg.status, 0) << jpeg.err;
    CMediaType vt = video_type(VideoKind::RGB24, 32, 16, k25fps);
    // The type starts as RGB24, so subtype, sample size and biCompression must all be changed to
    // describe MJPEG.
    vt.SetSubtype(&MEDIASUBTYPE_MJPG);
    vt.SetVariableSize();
    reinterpret_cast<VIDEOINFOHEADER*>(vt.Format())->bmiHeader.biCompression =
        MAKEFOURCC('M', 'J', 'P', 'G');
    // Each sample is the whole JPEG, so its size is the buffer needed.
    PushSource* video = g.add_source(vt, long(jpeg.out.size()));
    // Only the times of these frames are kept; their bytes are replaced by the JPEG.
    auto frames = video_frames(vt, {0, 1, 2});
    for (ScriptedSample& f : frames)
        f.bytes.assign(jpeg.out.begin(), jpeg.out.end());
    video->push(frames);
    video->end();

    CMediaType at = audio_type(16);
    // A-law takes one byte a sample: two channels make a block of 2 bytes, and 48,000 blocks a
    // second make 96,000 bytes. These fields must agree with one another.
    auto* wfx = reinterpret_cast<WAVEFORMATEX*>(at.Format());
    wfx->wFormatTag = WAVE_FORMAT_ALAW;
    wfx->wBitsPerSample = 8;
    wfx->nBlockAlign = 2;
    wfx->nAvgBytesPerSec = 96'000;
    // 1920 samples of 2 bytes.
    PushSource* audio = g.add_source(at, 3840);
    const auto blocks = audio_blocks(at, 3, 1920);
    audio->push(blocks);
    audio->end();

    ASSERT_EQ(g.connect_writer(), S_OK);
    ASSERT_EQ(g.host.run(), S_OK);
    ASSERT_TRUE(g.host.wait_event(EC_COMPLETE));
    ASSERT_EQ(g.host.stop(), S_OK);

    const Probe p = probe(g.path());
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.streams.size(), 2u);
    EXPECT_EQ(p.streams[0].codec_name, "mjpeg");
    EXPECT_EQ(p.streams[0].nb_frames, 3);
    EXPECT_EQ(p.streams[1].codec_name, "pcm_alaw");
    EXPECT_EQ(p.streams[1].sample_rate, 48000);
    EXPECT_EQ(p.streams[1].channels, 2);
    EXPECT_EQ(decode_errors(g.path()), "");
    // Each A-law byte decodes to one 16-bit sample, so the output is twice as long: 3 * 3840 =
    // 11,520 bytes become 23,040.
    EXPECT_EQ(decoded_audio(g.path(), "s16le").size(), 2 * joined(blocks).size());
}

} // namespace

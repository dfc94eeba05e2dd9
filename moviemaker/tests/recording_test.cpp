// The library through its exports: refusals, compressor lists, drops, the hand-off with a short
// wait limit and recordings judged by ffprobe and framemd5.
#include "fake_mux.h"
#include "recorder.h"

#include "velm/dshow/devices.h"
#include "velm/dshow/test_api.h"
#include "velm/testsupport/avi_judge.h"

#include <streams.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

CFactoryTemplate g_Templates[] = {{u"unused", &GUID_NULL, nullptr, nullptr, nullptr}};
int g_cTemplates = 1;

namespace {

using namespace velm::testsupport;
using namespace moviemaker_test;
using velm::com::ComPtr;

constexpr int kTwoProcessFrames = 20;

// Records kTwoProcessFrames frames into `path` (a POSIX path); true when every call succeeded.
bool RecordFrames(const std::u16string& path) {
    UINT id = 0, code = MOVIE_PIXEL_RGB24;
    if (TalMovieMakerInitEx(64, 48, 25, &code, &id) != S_OK)
        return false;
    bool ok = TalMovieMakerStartMovieRecord(id, path.c_str()) == S_OK;
    for (int n = 0; ok && n < kTwoProcessFrames; ++n) {
        auto frame = Pattern(FrameBytes(64, 48, 0), n);
        ok = TalMovieMakerAddMovieFrame2(id, frame.data(), UINT(frame.size()), 0, n) == S_OK;
    }
    ok = TalMovieMakerStopMovieRecord(id) == S_OK && ok;
    TalMovieMakerRelease(id);
    return ok;
}

// The second process of the two-process test: this program started again with the file to
// record into; it records and exits before any test runs.
const bool g_childRecorded = [] {
    const char* path = getenv("VELM_MOVIE_CHILD_AVI");
    if (!path)
        return false;
    std::string narrow(path);
    _exit(RecordFrames(std::u16string(narrow.begin(), narrow.end())) ? 0 : 1);
}();

TEST_F(Recorder, InitRefusesWhatCannotBeRecorded) {
    struct Case {
        int width, height;
        double fps;
        UINT code;
    } cases[] = {
        {0, 480, 25, 0},         {-640, 480, 25, 0}, {640, 0, 25, 0},
        {640, 480, 0, 0},        {640, 480, 0.5, 0}, {640, 480, NAN, 0},
        {640, 480, INFINITY, 0}, {640, 480, 25, 4},  {65536, 65536, 25, 1},
    };
    for (const auto& c : cases) {
        UINT id = 0;
        EXPECT_EQ(TalMovieMakerInitEx(c.width, c.height, c.fps, &c.code, &id), E_FAIL)
            << c.width << "x" << c.height << " at " << c.fps << " code " << c.code;
    }
}

TEST_F(Recorder, IdentifiersAndRefusals) {
    UINT first = init(64, 48, 25);
    UINT second = init(64, 48, 25);
    EXPECT_EQ(second, first + 1);
    UINT again = first;
    EXPECT_EQ(TalMovieMakerInitEx(64, -48, 25, nullptr, &again), S_OK);
    EXPECT_EQ(again, first);

    std::vector<uint8_t> frame(FrameBytes(64, 48, 0));
    EXPECT_EQ(TalMovieMakerStartMovieRecord(0, u"c:\\a.avi"), E_FAIL);
    EXPECT_EQ(TalMovieMakerStartMovieRecord(first, nullptr), E_POINTER);
    std::u16string longName(260, u'a');
    EXPECT_EQ(TalMovieMakerStartMovieRecord(first, longName.c_str()), E_FAIL);
    EXPECT_EQ(TalMovieMakerAddMovieFrame(0, frame.data(), UINT(frame.size()), 0), E_FAIL);
    EXPECT_EQ(TalMovieMakerAddMovieFrame(first, nullptr, UINT(frame.size()), 0), E_FAIL);
    EXPECT_EQ(TalMovieMakerAddMovieFrame(first, frame.data(), 0, 0), E_FAIL);
    EXPECT_EQ(TalMovieMakerAddBreakFrame(0), E_FAIL);
    EXPECT_EQ(TalMovieMakerStopMovieRecord(0), E_FAIL);
    // No audio source: an audio call fails at once.
    EXPECT_EQ(TalMovieMakerSetAudioStream(first, 0), S_OK);
    EXPECT_EQ(TalMovieMakerAddAudioSample(first, frame.data(), 4, 0), E_FAIL);
    UINT count = 0, maxLen = 0;
    EXPECT_EQ(TalMovieMakerGetAudioCompressors(first, nullptr, &count, &maxLen), S_FALSE);

    // Started: compressor changes and dialogs are refused; a short frame is refused.
    ASSERT_EQ(TalMovieMakerStartMovieRecord(first, u"c:\\a.avi"), S_OK);
    BYTE hasDialog = 7;
    EXPECT_EQ(TalMovieMakerSetCompressor(first, u"Uncompressed", &hasDialog), E_FAIL);
    EXPECT_EQ(TalMovieMakerSetAudioCompressor(first, u"PCM (Uncompressed)"), E_FAIL);
    EXPECT_EQ(TalMovieMakerShowCompressorDlg(first, nullptr), E_FAIL);
    EXPECT_EQ(TalMovieMakerShowAudioCompressorDlg(first, nullptr), E_FAIL);
    EXPECT_EQ(TalMovieMakerAddMovieFrame(first, frame.data(), UINT(frame.size() - 1), 0),
              E_INVALIDARG);
    EXPECT_EQ(TalMovieMakerAddMovieFrame(first, frame.data(), UINT(frame.size()), 0), S_OK);
    EXPECT_EQ(TalMovieMakerStopMovieRecord(first), S_OK);
    EXPECT_EQ(TalMovieMakerShowCompressorDlg(0, nullptr), E_FAIL);
    EXPECT_EQ(TalMovieMakerShowCompressorDlg(first, nullptr), S_OK);
}

TEST_F(Recorder, CompressorListsTwoCalls) {
    UINT id = init(64, 48, 25);
    UINT count = 0, maxLen = 0;
    ASSERT_EQ(TalMovieMakerGetCompressors(id, nullptr, &count, &maxLen), S_OK);
    ASSERT_GE(count, 2u);
    std::vector<std::u16string> buffers(count + 3, std::u16string(maxLen, u'#'));
    std::vector<WCHAR*> names;
    for (auto& b : buffers)
        names.push_back(b.data());
    UINT asked = count + 3; // more than the list: only the list is copied
    EXPECT_EQ(TalMovieMakerGetCompressors(id, nullptr, &asked, &maxLen), E_FAIL);
    ASSERT_EQ(TalMovieMakerGetCompressors(id, names.data(), &asked, &maxLen), S_OK);
    EXPECT_EQ(asked, count);
    EXPECT_EQ(std::u16string(names[0]), u"Uncompressed");
    EXPECT_EQ(buffers[count][0], u'#');
    UINT small = 4;
    UINT one = 1;
    ASSERT_EQ(TalMovieMakerGetCompressors(id, names.data(), &one, &small), S_OK);
    EXPECT_EQ(std::u16string(names[0]), u"Unc");
    UINT none = 0; // no room even for the terminator: nothing is written
    std::u16string untouched(2, u'#');
    WCHAR* small2 = untouched.data();
    ASSERT_EQ(TalMovieMakerGetCompressors(id, &small2, &one, &none), S_OK);
    EXPECT_EQ(untouched, u"##");

    BYTE hasDialog = 9;
    EXPECT_EQ(TalMovieMakerSetCompressor(id, u"MJPEG", &hasDialog), S_OK);
    EXPECT_EQ(hasDialog, 1);
    EXPECT_EQ(TalMovieMakerSetCompressor(id, u"mjpeg", &hasDialog), S_OK);
    EXPECT_EQ(hasDialog, 0);
    EXPECT_EQ(TalMovieMakerSetCompressor(id, u"Uncompressed", &hasDialog), S_OK);
    EXPECT_EQ(hasDialog, 0);
}

// Before any start nothing takes a frame; a first call that cannot build the graph fails and
// leaves the build to the next call of the same start; a second start ends the file in hand.
TEST_F(Recorder, HandOffFailuresAndRetries) {
    UINT id = init(64, 48, 25);
    std::vector<uint8_t> frame(FrameBytes(64, 48, 0), 0x40);
    const UINT size = UINT(frame.size());
    // Before any start: the ready event of the init lets the frame in, no pin copies it.
    EXPECT_EQ(TalMovieMakerAddMovieFrame(id, frame.data(), size, 0), MOVIE_E_TIMEOUT);
    ASSERT_EQ(TalMovieMakerStartMovieRecord(id, u"c:\\later\\first.avi"), S_OK);
    EXPECT_EQ(TalMovieMakerAddMovieFrame(id, frame.data(), size, 0),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    std::filesystem::create_directory(file("later"));
    EXPECT_EQ(TalMovieMakerAddMovieFrame(id, frame.data(), size, 0), S_OK);
    ASSERT_EQ(TalMovieMakerStartMovieRecord(id, u"c:\\second.avi"), S_OK);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(TalMovieMakerAddMovieFrame(id, frame.data(), size, n * 400000ull), S_OK);
    // Stop while the pin waits for the next frame ends its stream at once.
    EXPECT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
    EXPECT_EQ(probe(file("later/first.avi")).streams.at(0).nb_frames, 1);
    EXPECT_EQ(probe(file("second.avi")).streams.at(0).nb_frames, 3);
}

// A recording released while started is stopped and its file finished, while the writer stays
// for the recording left.
TEST_F(Recorder, AReleaseWhileStartedFinishesTheFile) {
    init(64, 48, 25);
    UINT id = init(64, 48, 25);
    std::vector<uint8_t> frame(FrameBytes(64, 48, 0), 0x41);
    ASSERT_EQ(TalMovieMakerStartMovieRecord(id, u"c:\\released.avi"), S_OK);
    ASSERT_EQ(TalMovieMakerAddMovieFrame(id, frame.data(), UINT(frame.size()), 0), S_OK);
    release(id);
    EXPECT_EQ(probe(file("released.avi")).streams.at(0).nb_frames, 1);
}

TEST_F(Recorder, ReleaseOfAnotherRecordingClosesTheHandOff) {
    UINT a = init(64, 48, 25);
    UINT b = init(64, 48, 25);
    std::vector<uint8_t> frame(FrameBytes(64, 48, 0));
    TalMovieMakerRelease(b);
    ids.pop_back();
    ASSERT_EQ(TalMovieMakerStartMovieRecord(a, u"c:\\x.avi"), S_OK);
    EXPECT_EQ(TalMovieMakerAddMovieFrame(a, frame.data(), UINT(frame.size()), 0), E_FAIL);
    EXPECT_EQ(TalMovieMakerStopMovieRecord(a), S_OK);
}

// Frames found missing leave their time empty in the file. A restarted counter counts no drop:
// the file could not show one (no frame goes back in it), but the frame that follows it with a
// gap would lose its time.
TEST_F(Recorder, DroppedFramesKeepTheirTimeInTheFile) {
    UINT id = init(64, 48, 25);
    std::vector<uint8_t> frame(FrameBytes(64, 48, 0), 0x11);
    ASSERT_EQ(TalMovieMakerStartMovieRecord(id, u"c:\\drops.avi"), S_OK);
    for (ULONGLONG n : {10ull, 11ull, 14ull, 1ull, 3ull})
        ASSERT_EQ(TalMovieMakerAddMovieFrame2(id, frame.data(), UINT(frame.size()), 0, n), S_OK);
    ASSERT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
    auto frames = framemd5(file("drops.avi"));
    std::vector<int64_t> pts;
    for (const auto& f : frames)
        pts.push_back(f.pts);
    EXPECT_EQ(pts, (std::vector<int64_t>{0, 1, 4, 5, 7}));
}

// Names as the category lists them (none: unreadable), and what the two calls give back.
TEST_F(Recorder, CompressorListsFromTheCategory) {
    using velm::dshow::test::DeviceEntry;
    struct Case {
        const char* what;
        REFCLSID category;
        std::vector<DeviceEntry> entries;
        std::vector<std::u16string> listed;
        UINT maxLen;
    } cases[] = {
        {"two video compressors",
         CLSID_VideoCompressorCategory,
         {{u"Twenty-three characters", nullptr},
          {std::nullopt, nullptr},
          {u"Seventeen letters", nullptr}},
         {u"Uncompressed", u"Twenty-three characters", u"Seventeen letters"},
         25},
        {"no video compressor", CLSID_VideoCompressorCategory, {}, {u"Uncompressed"}, 14},
        {"PCM renamed, PCMx kept",
         CLSID_AudioCompressorCategory,
         {{u"PCMx", nullptr}, {u"PCM", nullptr}},
         {u"PCMx", u"PCM (Uncompressed)"},
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velm::dshow::test::set_category_entries(c.category, c.entries);
        UINT id = init(64, 48, 25);
        bool video = c.category == CLSID_VideoCompressorCategory;
        auto get = video ? TalMovieMakerGetCompressors : TalMovieMakerGetAudioCompressors;
        UINT count = 0, maxLen = 0;
        if (!video) {
            EXPECT_EQ(get(id, nullptr, &count, &maxLen), S_FALSE); // no audio source yet
            ASSERT_EQ(TalMovieMakerSetAudioStream(id, 16), S_OK);
        }
        ASSERT_EQ(get(id, nullptr, &count, &maxLen), S_OK);
        EXPECT_EQ(maxLen, c.maxLen);
        ASSERT_EQ(count, c.listed.size());
        std::vector<std::u16string> buffers(count, std::u16string(maxLen, u'#'));
        std::vector<WCHAR*> names;
        for (auto& b : buffers)
            names.push_back(b.data());
        ASSERT_EQ(get(id, names.data(), &count, &maxLen), S_OK);
        for (UINT i = 0; i < count; ++i)
            EXPECT_EQ(std::u16string(names[i]), c.listed[i]);
        velm::dshow::test::clear_category_entries();
    }
}

// The card's blocks are larger than a frame period of audio: each is recorded whole; a block
// over one second or not of whole sample frames is refused and leaves the file as it was.
TEST_F(Recorder, AudioBlocksLargerThanAFramePeriod) {
    struct Case {
        double fps;
        UINT block;
    } cases[] = {{25, 8000}, {25, 12000}, {30, 8000}, {30, 12000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.block << " bytes at " << c.fps);
        UINT id = init(64, 48, c.fps);
        ASSERT_EQ(TalMovieMakerSetAudioStream(id, 16), S_OK);
        ASSERT_EQ(TalMovieMakerStartMovieRecord(id, u"c:\\blocks.avi"), S_OK);
        std::vector<uint8_t> frame(FrameBytes(64, 48, 0), 0x33), audio;
        for (int n = 0; n < 3; ++n) {
            auto block = Pattern(c.block, n);
            ASSERT_EQ(TalMovieMakerAddAudioSample2(id, block.data(), c.block, 0, n), S_OK);
            ASSERT_EQ(TalMovieMakerAddMovieFrame2(id, frame.data(), UINT(frame.size()), 0, n),
                      S_OK);
            audio.insert(audio.end(), block.begin(), block.end());
        }
        const std::vector<uint8_t> refused(48000 * 4 + 4, 0x5A);
        for (UINT bytes : {UINT(refused.size()), 3u, 8002u})
            EXPECT_EQ(TalMovieMakerAddAudioSample2(id, refused.data(), bytes, 0, 3), E_INVALIDARG)
                << bytes << " bytes";
        ASSERT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
        EXPECT_EQ(decoded_audio(file("blocks.avi"), "s16le"), audio);
        TalMovieMakerRelease(id);
        ids.pop_back();
    }
}

// Settings made on the compressor the placeholder recording bound reach a later recording that
// binds the same name, after the writer was freed in between.
TEST_F(Recorder, ACompressorBoundBeforeKeepsItsInstance) {
    ComPtr<IMoniker> mjpeg;
    {
        ComPtr<ICreateDevEnum> devices;
        ComPtr<IEnumMoniker> monikers;
        CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                         devices.put_void());
        devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, monikers.put(), 0);
        for (ComPtr<IMoniker> m; monikers->Next(1, m.put(), nullptr) == S_OK;) {
            ComPtr<IBaseFilter> filter;
            ComPtr<IAMVfwCompressDialogs> vfw; // the layer's MJPEG compressor has these
            if (SUCCEEDED(m->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.put_void())) &&
                SUCCEEDED(filter.query(IID_IAMVfwCompressDialogs, &vfw)))
                mjpeg = m;
        }
    }
    ASSERT_TRUE(mjpeg);
    std::vector<ComPtr<IBaseFilter>> made;
    velm::dshow::test::set_category_entries(
        CLSID_VideoCompressorCategory,
        {{u"Kept Codec", [&](REFIID riid, void** ppv) {
              ComPtr<IBaseFilter> filter;
              HRESULT hr =
                  mjpeg->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.put_void());
              if (FAILED(hr))
                  return hr;
              made.push_back(filter);
              return filter->QueryInterface(riid, ppv);
          }}});
    UINT placeholder = init(64, 48, 25);
    BYTE hasDialog = 0;
    ASSERT_EQ(TalMovieMakerSetCompressor(placeholder, u"Kept Codec", &hasDialog), S_OK);
    ASSERT_EQ(made.size(), 1u);
    ComPtr<IAMVideoCompression> compression;
    ASSERT_EQ(made[0].query(IID_IAMVideoCompression, &compression), S_OK);
    ASSERT_EQ(compression->put_Quality(0.125), S_OK);
    TalMovieMakerRelease(placeholder); // the last recording: the writer goes
    ids.clear();

    UINT id = init(64, 48, 25);
    ASSERT_EQ(TalMovieMakerSetCompressor(id, u"Kept Codec", &hasDialog), S_OK);
    EXPECT_EQ(made.size(), 1u) << "the bound instance is reused";
    ASSERT_EQ(TalMovieMakerStartMovieRecord(id, u"c:\\kept.avi"), S_OK);
    std::vector<uint8_t> frame = Pattern(FrameBytes(64, 48, 0), 1);
    ASSERT_EQ(TalMovieMakerAddMovieFrame(id, frame.data(), UINT(frame.size()), 0), S_OK);
    ASSERT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
    EXPECT_EQ(probe(file("kept.avi")).streams.at(0).codec_name, "mjpeg");
    double quality = 0;
    compression->get_Quality(&quality);
    EXPECT_EQ(quality, 0.125);
    velm::dshow::test::clear_category_entries();
}

// Missing frames move the next sample's time and mark it a discontinuity, unless a break came;
// seen at the inputs of a multiplexer registered in the AVI Mux's place.
TEST_F(Recorder, DropsMoveTheSampleTimes) {
    constexpr REFERENCE_TIME L = 400000; // 25 fps
    constexpr ULONGLONG kBreak = ~0ull - 1;
    struct Step {
        ULONGLONG number; // kBreak for a break, ~0 for the time form
        ULONGLONG time = 0;
    };
    const Step brk{kBreak};
    auto at = [](ULONGLONG time) { return Step{~0ull, time}; };
    struct Case {
        const char* what;
        bool audio;
        std::vector<Step> steps;
        std::vector<moviemaker_test::Stamp> stamps;
    } cases[] = {
        {"10 11 14", false, {{10}, {11}, {14}}, {{0, false}, {L, false}, {4 * L, true}}},
        {"10 11 break 14",
         false,
         {{10}, {11}, brk, {14}},
         {{0, false}, {L, false}, {2 * L, false}}},
        {"10 break 11 12 15: the break waits for the gap",
         false,
         {{10}, brk, {11}, {12}, {15}},
         {{0, false}, {L, false}, {2 * L, false}, {3 * L, false}}},
        {"restarted counter", false, {{10}, {11}, {1}}, {{0, false}, {L, false}, {2 * L, false}}},
        {"times 0, L, 3L",
         false,
         {at(0), at(L), at(3 * L)},
         {{0, false}, {L, false}, {3 * L, true}}},
        {"half a period late",
         false,
         {at(0), at(L), at(2 * L + L / 2)},
         {{0, false}, {L, false}, {2 * L, false}}},
        {"more than half late",
         false,
         {at(0), at(L), at(2 * L + L / 2 + 1)},
         {{0, false}, {L, false}, {3 * L, true}}},
        {"audio 5 6 9", true, {{5}, {6}, {9}}, {{0, false}, {L, false}, {4 * L, true}}},
    };
    moviemaker_test::FakeMuxRegistration mux;
    std::vector<uint8_t> frame(FrameBytes(64, 48, 0), 0x12), block(7680, 0x34);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UINT id = init(64, 48, 25);
        ASSERT_EQ(TalMovieMakerSetAudioStream(id, c.audio ? 16 : 0), S_OK);
        ASSERT_EQ(TalMovieMakerStartMovieRecord(id, u"c:\\drops.avi"), S_OK);
        for (const Step& step : c.steps) {
            HRESULT hr =
                step.number == kBreak ? TalMovieMakerAddBreakFrame(id)
                : c.audio
                    ? TalMovieMakerAddAudioSample2(id, block.data(), 7680, step.time, step.number)
                    : TalMovieMakerAddMovieFrame2(id, frame.data(), UINT(frame.size()), step.time,
                                                  step.number);
            ASSERT_EQ(hr, S_OK);
        }
        ASSERT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
        ASSERT_TRUE(moviemaker_test::FakeMux::last);
        EXPECT_EQ(
            moviemaker_test::FakeMux::last->stamps(c.audio ? MEDIATYPE_Audio : MEDIATYPE_Video),
            c.stamps);
        TalMovieMakerRelease(id);
        ids.pop_back();
    }
}

// The choices that reach later recordings: the default compressor named with identifier 0 is
// the next recording's, even named while no writer exists, and the first audio stream's sample
// width stays.
TEST_F(Recorder, FirstChoicesStayForLaterRecordings) {
    release(init(64, 48, 25)); // the last recording: the writer goes
    BYTE hasDialog = 0;
    EXPECT_EQ(TalMovieMakerSetCompressor(0, u"MJPEG", &hasDialog), E_FAIL);
    UINT id = init(64, 48, 25);
    ASSERT_EQ(TalMovieMakerSetAudioStream(id, 16), S_OK);
    EXPECT_EQ(TalMovieMakerSetAudioStream(id, 24), S_OK);
    ASSERT_EQ(TalMovieMakerStartMovieRecord(id, u"c:\\chosen.avi"), S_OK);
    std::vector<uint8_t> frame = Pattern(FrameBytes(64, 48, 0), 2), block(7680, 0x21);
    ASSERT_EQ(TalMovieMakerAddAudioSample2(id, block.data(), UINT(block.size()), 0, 0), S_OK);
    ASSERT_EQ(TalMovieMakerAddMovieFrame2(id, frame.data(), UINT(frame.size()), 0, 0), S_OK);
    ASSERT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
    const Probe p = probe(file("chosen.avi"));
    ASSERT_EQ(p.streams.size(), 2u) << p.error;
    EXPECT_EQ(p.streams[0].codec_name, "pcm_s16le");
    EXPECT_EQ(p.streams[1].codec_name, "mjpeg");
    release(id); // the writer goes again: no default and no compressor for the next test
    TalMovieMakerSetCompressor(0, u"", nullptr);
}

// The File Writer replaces an older file: a short recording over a long one leaves a file of
// the short one's length.
TEST_F(Recorder, ARecordingOverALongerFileShrinksIt) {
    UINT id = init(64, 48, 25);
    std::vector<uint8_t> frame = Pattern(FrameBytes(64, 48, 0), 3);
    auto record = [&](const char16_t* name, int frames) {
        ASSERT_EQ(TalMovieMakerStartMovieRecord(id, name), S_OK);
        for (int n = 0; n < frames; ++n)
            ASSERT_EQ(TalMovieMakerAddMovieFrame2(id, frame.data(), UINT(frame.size()), 0, n),
                      S_OK);
        ASSERT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
    };
    record(u"c:\\reused.avi", 10);
    record(u"c:\\reused.avi", 1);
    record(u"c:\\fresh.avi", 1);
    EXPECT_EQ(std::filesystem::file_size(file("reused.avi")),
              std::filesystem::file_size(file("fresh.avi")));
    EXPECT_EQ(probe(file("reused.avi")).streams.at(0).nb_frames, 1);
}

// Without the multiplexer's connection to the File Writer nothing reaches the file: the first
// call fails with the connection's failure, and no file is made.
TEST_F(Recorder, AMultiplexerTheFileWriterRefusesFailsTheBuild) {
    moviemaker_test::FakeMuxRegistration mux(true);
    UINT id = init(64, 48, 25);
    std::vector<uint8_t> frame(FrameBytes(64, 48, 0), 0x13);
    ASSERT_EQ(TalMovieMakerStartMovieRecord(id, u"c:\\unwritten.avi"), S_OK);
    EXPECT_TRUE(FAILED(TalMovieMakerAddMovieFrame(id, frame.data(), UINT(frame.size()), 0)));
    EXPECT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
    EXPECT_FALSE(std::filesystem::exists(file("unwritten.avi")));
}

// The encoders and scalers say nothing on the client's terminal; their warnings go to the
// debugger output.
TEST_F(Recorder, CompressorsLeaveTheTerminalAlone) {
    VelmMovieMakerSetWaitLimit(10000); // an encoder may take its time, no hand-off times out here
    DebugCapture debugOutput;
    for (const char16_t* name : {u"MJPEG", u"H.264"}) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        UINT id = init(64, 48, 25);
        BYTE hasDialog = 0;
        ASSERT_EQ(TalMovieMakerSetCompressor(id, name, &hasDialog), S_OK);
        std::vector<uint8_t> frame = Pattern(FrameBytes(64, 48, 0), 4);
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(TalMovieMakerStartMovieRecord(id, u"c:\\quiet.avi"), S_OK);
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(TalMovieMakerAddMovieFrame2(id, frame.data(), UINT(frame.size()), 0, n),
                      S_OK);
        EXPECT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(probe(file("quiet.avi")).streams.at(0).nb_frames, 3);
        release(id);
    }
    EXPECT_TRUE(debugOutput.contains(u"deprecated pixel format")) << "MJPEG";
}

// Two processes record at once; the hand-offs of both take turns on the shared main mutex.
TEST_F(Recorder, TwoProcessesRecordAtOnce) {
    std::string childAvi = (home.path() / "child.avi").string();
    std::string variable = "VELM_MOVIE_CHILD_AVI=" + childAvi;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(variable.data());
    env.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* argv[] = {program, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program, nullptr, nullptr, argv, env.data()), 0);
    std::string ownAvi = (home.path() / "parent.avi").string();
    EXPECT_TRUE(RecordFrames(std::u16string(ownAvi.begin(), ownAvi.end())));
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const std::string& avi : {ownAvi, childAvi})
        EXPECT_EQ(probe(avi).streams.at(0).nb_frames, kTwoProcessFrames) << avi;
}

} // namespace

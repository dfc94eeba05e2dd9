// What a caller learns when a recording fails or is stopped under it: a full disk or a refused
// frame at any point, a stop from another thread during frame calls, two recordings called in
// turn, and a hand-off that timed out while the pin held its frame.
#include "fake_mux.h"
#include "recorder.h"

#include "velm/dshow/test_api.h"
#include "velm/testsupport/avi_judge.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace velm::testsupport;
using namespace moviemaker_test;

// Long enough that a stop or a call waiting for its limit is seen as such.
constexpr DWORD kLongWait = 20000;

enum class DiskLimit { none, frames, index };

struct FailingCase {
    const char* what;
    std::vector<ULONGLONG> numbers; // the frames' numbers, until a call fails
    DiskLimit limit;
    HRESULT failure;
};

// Each failure reaches the caller: through the frame call that met it and every call after it,
// or through the stop; the stop says it too, without waiting for the pin, and the calls after
// it keep saying it until the next start, which records again.
TEST_F(Recorder, AFullDiskIsReportedUntilTheNextStart) {
    VelmMovieMakerSetWaitLimit(kLongWait);
    const std::vector<uint8_t> frame(FrameBytes(64, 48, 0), 0x22);
    const UINT size = UINT(frame.size());
    auto record = [&](UINT id, const char16_t* name, const std::vector<ULONGLONG>& numbers) {
        EXPECT_EQ(TalMovieMakerStartMovieRecord(id, name), S_OK);
        for (ULONGLONG n : numbers)
            if (HRESULT hr = TalMovieMakerAddMovieFrame2(id, frame.data(), size, 0, n); FAILED(hr))
                return hr;
        return S_OK;
    };
    std::vector<ULONGLONG> many(100);
    for (size_t n = 0; n < many.size(); ++n)
        many[n] = n;
    const HRESULT diskFull = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    const FailingCase cases[] = {
        {"frames fill the disk", many, DiskLimit::frames, diskFull},
        {"the index does not fit", {0, 1, 2, 3, 4}, DiskLimit::index, diskFull},
        {"a gap of over 60,000 frames", {0, 1, 70001, 70002, 70003}, DiskLimit::none, E_INVALIDARG},
    };
    for (const FailingCase& c : cases) {
        SCOPED_TRACE(c.what);
        UINT id = init(64, 48, 25);
        if (c.limit == DiskLimit::frames)
            velm::dshow::test::set_file_writer_limit(64 * 1024);
        if (c.limit == DiskLimit::index) {
            // Every frame fits, the index does not: the same frames made a file with one.
            ASSERT_EQ(record(id, u"c:\\whole.avi", c.numbers), S_OK);
            ASSERT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
            velm::dshow::test::set_file_writer_limit(std::filesystem::file_size(file("whole.avi")) -
                                                     8);
        }
        const bool aFrameCallFails = c.limit != DiskLimit::index;
        HRESULT met = record(id, u"c:\\full.avi", c.numbers);
        if (aFrameCallFails) {
            EXPECT_EQ(met, c.failure);
            EXPECT_EQ(TalMovieMakerAddMovieFrame2(id, frame.data(), size, 0, 80000), c.failure);
            EXPECT_EQ(TalMovieMakerAddBreakFrame(id), c.failure);
        } else {
            EXPECT_EQ(met, S_OK);
        }
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(TalMovieMakerStopMovieRecord(id), c.failure);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(kLongWait))
            << "the stop waited for a pin that had ended";
        EXPECT_EQ(TalMovieMakerAddMovieFrame(id, frame.data(), size, 0), c.failure);
        velm::dshow::test::set_file_writer_limit(0);

        EXPECT_EQ(record(id, u"c:\\after.avi", {0, 1, 2}), S_OK);
        EXPECT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
        EXPECT_EQ(probe(file("after.avi")).streams.at(0).nb_frames, 3);
        release(id);
    }
}

// A stop from a second thread while frame calls run: every frame reported recorded is in the
// file, and the calls after the stop fail at once.
TEST_F(Recorder, AStopFromAnotherThreadLosesNoFrame) {
    VelmMovieMakerSetWaitLimit(kLongWait);
    UINT id = init(64, 48, 25);
    ASSERT_EQ(TalMovieMakerStartMovieRecord(id, u"c:\\stopped.avi"), S_OK);
    std::mutex mutex;
    std::condition_variable progressed;
    std::vector<HRESULT> results;
    std::thread calls([&] {
        const std::vector<uint8_t> frame(FrameBytes(64, 48, 0), 0x5C);
        int failures = 0;
        for (ULONGLONG n = 0; failures < 3; ++n) {
            HRESULT hr = TalMovieMakerAddMovieFrame2(id, frame.data(), UINT(frame.size()), 0, n);
            failures += FAILED(hr) ? 1 : 0;
            std::lock_guard lock(mutex);
            results.push_back(hr);
            progressed.notify_all();
        }
    });
    {
        std::unique_lock lock(mutex);
        progressed.wait(lock, [&] { return results.size() >= 20; });
    }
    EXPECT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
    calls.join();

    const auto firstFailure =
        std::find_if(results.begin(), results.end(), [](HRESULT hr) { return FAILED(hr); });
    const long recorded = long(firstFailure - results.begin());
    EXPECT_EQ(std::count(results.begin(), results.end(), S_OK), recorded);
    EXPECT_EQ(std::vector<HRESULT>(firstFailure, results.end()),
              std::vector<HRESULT>(results.end() - firstFailure, E_FAIL));
    EXPECT_EQ(probe(file("stopped.avi")).streams.at(0).nb_frames, recorded);
}

// The writer serves one started recording: the other's calls fail and write into no file until
// the first one stops.
TEST_F(Recorder, RecordingsCalledInTurnDoNotShareAFile) {
    UINT a = init(64, 48, 25);
    UINT b = init(64, 48, 25);
    const std::vector<uint8_t> frame(FrameBytes(64, 48, 0), 0x3A);
    const UINT size = UINT(frame.size());
    ASSERT_EQ(TalMovieMakerStartMovieRecord(a, u"c:\\a.avi"), S_OK);
    EXPECT_EQ(TalMovieMakerStartMovieRecord(b, u"c:\\b.avi"), E_FAIL);
    for (ULONGLONG n = 0; n < 10; ++n) {
        EXPECT_EQ(TalMovieMakerAddMovieFrame2(a, frame.data(), size, 0, n), S_OK);
        EXPECT_EQ(TalMovieMakerAddMovieFrame2(b, frame.data(), size, 0, n), E_FAIL);
    }
    EXPECT_EQ(TalMovieMakerAddBreakFrame(b), E_FAIL);
    EXPECT_EQ(TalMovieMakerStopMovieRecord(b), E_FAIL);
    EXPECT_EQ(TalMovieMakerStopMovieRecord(a), S_OK);
    EXPECT_EQ(probe(file("a.avi")).streams.at(0).nb_frames, 10);
    EXPECT_FALSE(std::filesystem::exists(file("b.avi")));

    ASSERT_EQ(TalMovieMakerStartMovieRecord(b, u"c:\\b.avi"), S_OK);
    for (ULONGLONG n = 0; n < 3; ++n)
        EXPECT_EQ(TalMovieMakerAddMovieFrame2(b, frame.data(), size, 0, n), S_OK);
    EXPECT_EQ(TalMovieMakerStopMovieRecord(b), S_OK);
    EXPECT_EQ(probe(file("b.avi")).streams.at(0).nb_frames, 3);
    EXPECT_EQ(probe(file("a.avi")).streams.at(0).nb_frames, 10);
}

// A call whose hand-off times out while the running pin holds its frame (it has woken for it and
// not copied it yet) takes its buffer back: the caller frees it at once, the pin never reads it
// (ASan would see the read) and the frame counts as missing.
TEST_F(Recorder, ATimedOutBufferIsNotReadAfterTheCall) {
    constexpr REFERENCE_TIME L = 400000; // 25 fps
    FakeMuxRegistration mux;
    const std::vector<uint8_t> frame(FrameBytes(64, 48, 0), 0x66), block(7680, 0x77);
    for (const bool audio : {false, true}) {
        SCOPED_TRACE(audio ? "audio" : "video");
        const std::vector<uint8_t>& kept = audio ? block : frame;
        auto add = [&](UINT id, const uint8_t* data, ULONGLONG n) {
            return audio ? TalMovieMakerAddAudioSample2(id, data, UINT(kept.size()), 0, n)
                         : TalMovieMakerAddMovieFrame2(id, data, UINT(kept.size()), 0, n);
        };
        UINT id = init(64, 48, 25);
        ASSERT_EQ(TalMovieMakerSetAudioStream(id, audio ? 16 : 0), S_OK);
        ASSERT_EQ(TalMovieMakerStartMovieRecord(id, u"c:\\late.avi"), S_OK);
        ASSERT_EQ(add(id, kept.data(), 0), S_OK);
        ASSERT_TRUE(FakeMux::last);
        FakeMux::last->gate.close();
        {
            auto freed = std::make_unique<std::vector<uint8_t>>(kept);
            EXPECT_EQ(add(id, freed->data(), 1), MOVIE_E_TIMEOUT);
        }
        FakeMux::last->gate.open();
        EXPECT_EQ(add(id, kept.data(), 2), S_OK);
        ASSERT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
        EXPECT_EQ(FakeMux::last->stamps(audio ? MEDIATYPE_Audio : MEDIATYPE_Video),
                  (std::vector<Stamp>{{0, false}, {2 * L, true}}));
        release(id);
    }
}

} // namespace

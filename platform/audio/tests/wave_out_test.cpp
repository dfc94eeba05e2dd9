/*
 * Drives the waveOut functions as a program would and checks return codes, message order, header
 * flags and the bytes that reach the sink. A message-only window receives the notifications, and
 * the fixture's helpers open the device, queue blocks and wait for messages. The fixture turns on
 * a recording sink, which a test can hold so that blocks stay queued while it looks at them; the
 * last two tests turn it off and choose a device through VELMORA_AUDIO. Messages are taken in the
 * order they were sent, so one left unread would be met by the next check.
 */
#include <windows.h>
#include <mmsystem.h>
#include "velm/audio/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <unistd.h>

using namespace velm::audio;

namespace {

constexpr DWORD kLong = 20000; // a wait only a fault can exhaust

// The 40-byte extensible record, as the viewer fills it.
#pragma pack(push, 1)
struct Extensible {
    WAVEFORMATEX format;
    // Packing puts this right behind the 18-byte WAVEFORMATEX: 18 + 2 + 4 + 16 = 40 bytes.
    WORD valid_bits;
    DWORD channel_mask;
    GUID sub_format;
};
#pragma pack(pop)
// The first field tells the sub-formats apart; the open test changes it to 3 to get the float one.
constexpr GUID kPcm = {
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

Extensible stereo(WORD bits, bool extensible = false) {
    Extensible f{};
    f.format.wFormatTag = extensible ? 0xFFFE : 1;
    f.format.nChannels = 2;
    f.format.nSamplesPerSec = 48000;
    // Two channels of bits / 8 bytes each: 4 bytes a frame for 16 bits, 6 for 24. At 48000 frames
    // a second, 16-bit sound takes 192000 bytes.
    f.format.nBlockAlign = WORD(bits / 4);
    f.format.nAvgBytesPerSec = f.format.nBlockAlign * 48000u;
    f.format.wBitsPerSample = bits;
    if (extensible) {
        // Counts the bytes behind the WAVEFORMATEX: 2 + 4 + 16 = 22. It stays 0 in the plain form,
        // whose extra fields are not part of the format.
        f.format.cbSize = 22;
        f.valid_bits = bits;
        f.channel_mask = 3;
        f.sub_format = kPcm;
    }
    return f;
}

// A block as the viewer queues one: its own copy of the samples.
struct Block {
    std::vector<BYTE> bytes;
    WAVEHDR header{};
    explicit Block(std::vector<BYTE> samples) : bytes(std::move(samples)) {
        // The header points into `bytes`, so the vector must not be resized, and the block must
        // stay where it is until its MM_WOM_DONE has come.
        header.lpData = reinterpret_cast<LPSTR>(bytes.data());
        header.dwBufferLength = DWORD(bytes.size());
    }
};

// Values wrap at 256 and, as 7 is odd, repeat only after 256 bytes. Different seeds give different
// blocks, so lost, swapped or shifted data shows up in a comparison.
std::vector<BYTE> pattern(size_t size, BYTE seed) {
    std::vector<BYTE> v(size);
    for (size_t i = 0; i < size; ++i)
        v[i] = BYTE(seed + i * 7);
    return v;
}

// The tests take notifications straight from the queue and never dispatch them, so the window
// needs no handling of its own.
LRESULT CALLBACK ignore(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

class WaveOut : public ::testing::Test {
protected:
    void SetUp() override {
        use_recording_sink(true);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ignore;
        wc.lpszClassName = u"VelmWaveOutTest";
        // The result is not checked because the class stays registered after the first test, and
        // registering the name again fails harmlessly. The window creation below is what has to
        // succeed.
        RegisterClassExW(&wc);
        window = CreateWindowExW(0, u"VelmWaveOutTest", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // Runs after a failed assertion too, so neither the sink choice nor the environment
        // variable leaks into the next test.
        DestroyWindow(window);
        use_recording_sink(false);
        unsetenv("VELMORA_AUDIO");
    }

    MMRESULT open(const Extensible& format) {
        return waveOutOpen(&device, WAVE_MAPPER, &format.format, DWORD_PTR(window), 0,
                           CALLBACK_WINDOW);
    }
    // Prepares first, because a write refuses an unprepared header. The first error is returned
    // and nothing is written after it.
    MMRESULT queue(Block& block) {
        if (MMRESULT r = waveOutPrepareHeader(device, &block.header, sizeof(WAVEHDR)))
            return r;
        return waveOutWrite(device, &block.header, sizeof(WAVEHDR));
    }
    // The next wave-out notification of the window.
    MSG next() {
        // The queue is looked at before each wait, since a notification may already be there. Any
        // other input also ends the wait, so the loop looks again. On a timeout the zeroed message
        // makes the caller's own comparison fail as well, instead of hanging the test.
        MSG msg{};
        while (!PeekMessageW(&msg, window, MM_WOM_OPEN, MM_WOM_DONE, PM_REMOVE))
            if (MsgWaitForMultipleObjects(0, nullptr, FALSE, kLong, QS_ALLINPUT) == WAIT_TIMEOUT) {
                ADD_FAILURE() << "no notification";
                return {};
            }
        return msg;
    }
    // Blocks are told apart by the header address in lParam. WHDR_INQUEUE must be gone by the time
    // the message is read, while WHDR_PREPARED stays until the owner unprepares the header.
    void expect_done(const Block& block) {
        MSG msg = next();
        EXPECT_EQ(msg.message, UINT(MM_WOM_DONE));
        EXPECT_EQ(msg.wParam, WPARAM(device));
        EXPECT_EQ(msg.lParam, LPARAM(&block.header));
        EXPECT_EQ(block.header.dwFlags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED),
                  DWORD(WHDR_DONE | WHDR_PREPARED));
    }

    HWND window = nullptr;
    HWAVEOUT device = nullptr;
};

TEST_F(WaveOut, OpenChecksDeviceFormatAndCallback) {
    auto odd_align = stereo(16);
    // 16-bit stereo needs 4 bytes a frame, so 6 contradicts the other fields.
    odd_align.format.nBlockAlign = 6;
    auto float_sub = stereo(24, true);
    float_sub.sub_format.Data1 = 3;
    auto twenty_bits = stereo(24, true);
    // The samples still sit in 24-bit containers; only the valid bits differ from the container
    // size.
    twenty_bits.valid_bits = 20;
    struct Case {
        const char* what;
        Extensible format;
        UINT id;
        DWORD flags;
        MMRESULT want;
    } cases[] = {
        {"PCM 16", stereo(16), WAVE_MAPPER, CALLBACK_WINDOW | WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
        {"extensible 24", stereo(24, true), 0, CALLBACK_NULL | WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
        {"PCM 8", stereo(8), WAVE_MAPPER, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"block align", odd_align, WAVE_MAPPER, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"float sub-format", float_sub, WAVE_MAPPER, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"20 valid bits", twenty_bits, WAVE_MAPPER, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"device 3", stereo(16), 3, CALLBACK_WINDOW, MMSYSERR_BADDEVICEID},
        {"function callback", stereo(16), WAVE_MAPPER, 0x30000, MMSYSERR_INVALFLAG},
    };
    // phwo is null in every case. The accepted formats pass because they are queries, and the
    // others show that device, callback and format are judged before phwo; otherwise they would
    // give MMSYSERR_INVALPARAM.
    for (const auto& c : cases)
        EXPECT_EQ(waveOutOpen(nullptr, c.id, &c.format.format, DWORD_PTR(window), 0, c.flags),
                  c.want)
            << c.what;
}

TEST_F(WaveOut, BlocksPlayInOrderAndComeBackOneMessageEach) {
    for (WORD bits : {WORD(16), WORD(24)}) {
        // The whole recording is compared below, so the second round relies on this call to begin
        // with an empty one.
        use_recording_sink(true);
        ASSERT_EQ(open(stereo(bits, bits == 24)), MMSYSERR_NOERROR);
        EXPECT_EQ(next().message, UINT(MM_WOM_OPEN));
        // Sizes are in frames, and 10 ms is 480 of them: 700 need more than one chunk, 3 are a
        // small part of one, and 1500 need more than three. At 16 bits that is 2800, 12 and 6000
        // bytes.
        Block a(pattern(bits / 4 * 700, 1)), b(pattern(bits / 4 * 3, 2)),
            c(pattern(bits / 4 * 1500, 3));
        for (Block* block : {&a, &b, &c})
            ASSERT_EQ(queue(*block), MMSYSERR_NOERROR);
        for (Block* block : {&a, &b, &c})
            expect_done(*block);
        // The sink must receive the blocks joined without gap or padding, at full volume and so
        // unchanged.
        std::vector<BYTE> want = a.bytes;
        want.insert(want.end(), b.bytes.begin(), b.bytes.end());
        want.insert(want.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(recorded_bytes(), want) << bits << " bits";
        for (Block* block : {&a, &b, &c})
            EXPECT_EQ(waveOutUnprepareHeader(device, &block->header, sizeof(WAVEHDR)),
                      MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
        EXPECT_EQ(next().message, UINT(MM_WOM_CLOSE));
    }
}

TEST_F(WaveOut, ResetReturnsEveryQueuedBlockInOrder) {
    ASSERT_EQ(open(stereo(16)), MMSYSERR_NOERROR);
    EXPECT_EQ(next().message, UINT(MM_WOM_OPEN));
    // Held before anything is queued, so no block can finish and the refusals below do not depend
    // on timing.
    hold_recording(true);
    Block a(pattern(4000, 1)), b(pattern(4000, 2)), c(pattern(40, 3));
    for (Block* block : {&a, &b, &c})
        ASSERT_EQ(queue(*block), MMSYSERR_NOERROR);
    // A queued block can be neither unprepared nor written twice, and it keeps the device from
    // closing.
    EXPECT_EQ(waveOutUnprepareHeader(device, &b.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutWrite(device, &b.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);

    // The recording is still held, so the reset has to return the blocks without the sink making
    // progress. They come back marked done, like played ones.
    EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    for (Block* block : {&a, &b, &c})
        expect_done(*block);
    hold_recording(false);
    EXPECT_TRUE(recorded_bytes().empty());

    // Written directly, because queue() would prepare it.
    Block unprepared(pattern(40, 4));
    EXPECT_EQ(waveOutWrite(device, &unprepared.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// Writes never wait for the device; what waits beyond a second goes back unplayed, oldest first.
TEST_F(WaveOut, MoreThanASecondQueuedReturnsTheOldestUnplayed) {
    ASSERT_EQ(open(stereo(16)), MMSYSERR_NOERROR);
    hold_recording(true);
    std::vector<std::unique_ptr<Block>> blocks;
    // 19200 bytes are 4800 frames. Twelve blocks make 230400 bytes, against 192000 in a second.
    for (int i = 0; i < 12; ++i) { // 0.1 s each
        blocks.push_back(std::make_unique<Block>(pattern(19200, BYTE(i))));
        ASSERT_EQ(queue(*blocks.back()), MMSYSERR_NOERROR);
    }
    // The open message was sent before the first write, so it is still ahead of any returned
    // block.
    EXPECT_EQ(next().message, UINT(MM_WOM_OPEN));
    expect_done(*blocks[0]); // while the device is held
    hold_recording(false);
    for (int i = 1; i < 12; ++i)
        expect_done(*blocks[size_t(i)]);
    // Some of block 0 may have reached the recording ahead of the others, so only the last 11 *
    // 19200 = 211200 bytes are compared. The size check keeps the iterator arithmetic below inside
    // the vector.
    auto played = recorded_bytes();
    ASSERT_GE(played.size(), 11 * 19200u);
    std::vector<BYTE> tail;
    for (int i = 1; i < 12; ++i)
        tail.insert(tail.end(), blocks[size_t(i)]->bytes.begin(), blocks[size_t(i)]->bytes.end());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), played.end() - std::ptrdiff_t(tail.size())));
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, VolumeIsAGainPerChannel) {
    struct Case {
        WORD bits;
        // In the 24-bit case both samples are 0x800000, or -8388608. Half of the left one is
        // -4194304, stored as 00 00 C0, and the right one stays as it is.
        std::vector<BYTE> in, out;
    } cases[] = {
        // left at half, right full: 0x4000 -> 0x2000, -2 -> -1 (rounded down)
        {16,
         {0x00, 0x40, 0x00, 0x40, 0xFE, 0xFF, 0xFE, 0xFF},
         {0x00, 0x20, 0x00, 0x40, 0xFF, 0xFF, 0xFE, 0xFF}},
        {24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x80}, {0x00, 0x00, 0xC0, 0x00, 0x00, 0x80}},
    };
    for (const auto& c : cases) {
        use_recording_sink(true);
        ASSERT_EQ(open(stereo(c.bits, c.bits == 24)), MMSYSERR_NOERROR);
        DWORD volume = 0;
        EXPECT_EQ(waveOutGetVolume(device, &volume), MMSYSERR_NOERROR);
        EXPECT_EQ(volume, 0xFFFFFFFFu);
        // Set before the block is queued, since the player may take a chunk as soon as there is
        // one.
        ASSERT_EQ(waveOutSetVolume(device, 0xFFFF8000), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutGetVolume(device, &volume), MMSYSERR_NOERROR);
        EXPECT_EQ(volume, 0xFFFF8000u);
        Block block(c.in);
        ASSERT_EQ(queue(block), MMSYSERR_NOERROR);
        EXPECT_EQ(next().message, UINT(MM_WOM_OPEN));
        expect_done(block);
        EXPECT_EQ(recorded_bytes(), c.out) << c.bits << " bits";
        EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
        // Takes MM_WOM_CLOSE out of the queue, so the next round finds its MM_WOM_OPEN first.
        next();
    }
}

TEST_F(WaveOut, StaleHandlesFail) {
    ASSERT_EQ(open(stereo(16)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    Block block(pattern(40, 1));
    DWORD volume;
    // The closed handle, null and a made-up number must all fail alike. The header and volume
    // pointers are valid, so only the handle can be the cause.
    for (HWAVEOUT stale : {device, HWAVEOUT(nullptr), HWAVEOUT(intptr_t(0x7777770))}) {
        EXPECT_EQ(waveOutPrepareHeader(stale, &block.header, sizeof(WAVEHDR)),
                  MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutWrite(stale, &block.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutReset(stale), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutGetVolume(stale, &volume), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutSetVolume(stale, 0), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutClose(stale), MMSYSERR_INVALHANDLE);
    }
}

TEST_F(WaveOut, EnvironmentPicksTheDevice) {
    // With the recording sink off, opening goes by VELMORA_AUDIO.
    use_recording_sink(false);
    struct Case {
        const char* choice;
        MMRESULT want;
    } cases[] = {
        {"null", MMSYSERR_NOERROR},
        {"alsa:null", MMSYSERR_NOERROR},
        {"velm_no_such_device", MMSYSERR_NODRIVER},
    };
    for (const auto& c : cases) {
        setenv("VELMORA_AUDIO", c.choice, 1);
        for (WORD bits : {WORD(16), WORD(24)}) {
            ASSERT_EQ(open(stereo(bits, bits == 24)), c.want) << c.choice;
            // A refused open makes no device and sends no message, so there is nothing to wait for
            // or close.
            if (c.want != MMSYSERR_NOERROR)
                continue;
            EXPECT_EQ(next().message, UINT(MM_WOM_OPEN));
            // Each block is 480 frames, 10 ms of sound, which keeps the test short on a device
            // that plays in real time.
            Block a(pattern(bits / 4 * 480, 1)), b(pattern(bits / 4 * 480, 2));
            ASSERT_EQ(queue(a), MMSYSERR_NOERROR);
            ASSERT_EQ(queue(b), MMSYSERR_NOERROR);
            expect_done(a);
            expect_done(b);
            EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
            next();
        }
    }
}

// What the process writes on stderr while it lives.
class StderrCapture {
public:
    StderrCapture()
        : path_(std::filesystem::temp_directory_path() /
                ("velm_audio_stderr_" + std::to_string(getpid()))) {
        std::fflush(stderr);
        // Keeps a second descriptor for the real stderr, as dup2 below replaces number 2. Closing
        // `file` afterwards does no harm, because descriptor 2 then refers to the open file by
        // itself.
        saved_ = dup(2);
        FILE* file = std::fopen(path_.c_str(), "w");
        dup2(fileno(file), 2);
        std::fclose(file);
    }
    ~StderrCapture() {
        restore();
        std::filesystem::remove(path_);
    }
    std::string text() {
        // Restoring first flushes what is still buffered into the file. It also ends the capture,
        // so later output goes to the real stderr.
        restore();
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    void restore() {
        // Lets text() and the destructor both call this; only the first call has a descriptor to
        // put back.
        if (saved_ < 0)
            return;
        // Must come before dup2, or buffered text would land on the real stderr.
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::filesystem::path path_;
    int saved_ = -1;
};

TEST_F(WaveOut, WithoutADefaultDevicePlaysIntoNothingAndSaysSoOnce) {
    use_recording_sink(false);
    // ALSA as on a machine without a sound card: its default device leads nowhere, and the
    // library complains on stderr when it cannot open it.
    auto config = std::filesystem::temp_directory_path() /
                  ("velm_audio_alsa_" + std::to_string(getpid()) + ".conf");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // ALSA reads it.
    std::ofstream(config) << "pcm.!default { type plug slave.pcm \"velm_no_card\" }\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    std::string said;
    {
        StderrCapture capture;
        // Both choices must open and return their block even though ALSA's default device cannot
        // play.
        for (const char* choice : {"", "alsa"}) {
            setenv("VELMORA_AUDIO", choice, 1);
            ASSERT_EQ(open(stereo(24, true)), MMSYSERR_NOERROR) << choice;
            EXPECT_EQ(next().message, UINT(MM_WOM_OPEN));
            Block block(pattern(6 * 480, 1));
            ASSERT_EQ(queue(block), MMSYSERR_NOERROR);
            expect_done(block);
            EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
            next();
        }
        // A device named on purpose still fails.
        setenv("VELMORA_AUDIO", "alsa:default", 1);
        EXPECT_EQ(open(stereo(16)), MMSYSERR_NODRIVER);
        // Read inside the scope, while the capture file exists; the destructor removes it.
        said = capture.text();
    }
    unsetenv("ALSA_CONFIG_PATH");
    std::filesystem::remove(config);
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
    // Three opens met the broken default device, yet one line is expected: the second fallback and
    // the named device that fails add none.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(said.starts_with("velmaudio: ALSA's default device cannot play (")) << said;
    EXPECT_TRUE(said.ends_with("); wave output is discarded\n")) << said;
}

} // namespace

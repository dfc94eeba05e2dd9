// The audio preview's player on the recording sink: its formats, its refusals, and that every
// block it queued is freed once the device returns it.
#include "audio/wave_out.h"
#include "gui_fixture.h"
#include "velm/audio/recording.h"

#include <cstdlib>
#include <vector>

namespace velmora::testing {
namespace {

constexpr DWORD kLong = 20000; // a wait only a fault can exhaust

// Counts the blocks the device returned and the window freed.
class CountingWaveOut : public CWaveOut {
public:
    int freed = 0;

protected:
    afx_msg LRESULT OnDone(WPARAM wParam, LPARAM lParam) {
        ++freed;
        return OnWomDone(wParam, lParam);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingWaveOut, CWaveOut)
ON_MESSAGE(MM_WOM_DONE, OnDone)
END_MESSAGE_MAP()

std::vector<BYTE> samples(size_t size, BYTE seed) {
    std::vector<BYTE> v(size);
    for (size_t i = 0; i < size; ++i)
        v[i] = BYTE(seed + i * 3);
    return v;
}

class WaveOutPlayer : public velm::ui::testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        velm::audio::use_recording_sink(true);
    }
    void TearDown() override {
        velm::audio::use_recording_sink(false);
        unsetenv("VELMORA_AUDIO");
        GuiTest::TearDown();
    }
    // Dispatches the player's messages until it freed `count` blocks in all.
    void wait_freed(CountingWaveOut& player, int count) {
        MSG msg;
        while (player.freed < count) {
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&msg);
            } else if (MsgWaitForMultipleObjects(0, nullptr, FALSE, kLong, QS_ALLINPUT) ==
                       WAIT_TIMEOUT) {
                FAIL() << "freed " << player.freed << " of " << count;
            }
        }
    }
};

TEST_F(WaveOutPlayer, BothFormatsOpenAndPlayTheBlocksInOrder) {
    for (int bits : {16, 24}) {
        velm::audio::use_recording_sink(true);
        CountingWaveOut player;
        ASSERT_EQ(player.Open(2, 48000, bits), MMRESULT(MMSYSERR_NOERROR)) << bits;
        CString name;
        player.GetWindowText(name);
        EXPECT_EQ(name, CString(u"WaveOut"));
        EXPECT_EQ(GetParent(player.m_hWnd), nullptr); // message-only
        const size_t frame = size_t(bits / 4);
        auto a = samples(frame * 480, 1), b = samples(frame * 3, 7);
        ASSERT_EQ(player.Write(a.data(), DWORD(a.size())), MMRESULT(MMSYSERR_NOERROR));
        ASSERT_EQ(player.Write(b.data(), DWORD(b.size())), MMRESULT(MMSYSERR_NOERROR));
        wait_freed(player, 2);
        a.insert(a.end(), b.begin(), b.end());
        EXPECT_EQ(velm::audio::recorded_bytes(), a) << bits;
        EXPECT_EQ(player.GetVolume(), 0xFFFFu);
    }
}

TEST_F(WaveOutPlayer, NothingToPlayOrNoDeviceIsRefused) {
    CWaveOut player;
    BYTE block[8] = {};
    EXPECT_EQ(player.Write(block, sizeof(block)), MMRESULT(MMSYSERR_INVALPARAM)); // never opened
    EXPECT_EQ(player.GetVolume(), DWORD(MMSYSERR_INVALPARAM));
    ASSERT_EQ(player.Open(2, 48000, 16), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(player.Write(block, 0), MMRESULT(MMSYSERR_INVALPARAM));
    EXPECT_EQ(player.Write(nullptr, sizeof(block)), MMRESULT(MMSYSERR_INVALPARAM));
    EXPECT_TRUE(velm::audio::recorded_bytes().empty());

    // A sound device that cannot be opened leaves the player closed.
    velm::audio::use_recording_sink(false);
    setenv("VELMORA_AUDIO", "alsa:velmora_no_such_device", 1);
    EXPECT_EQ(player.Open(2, 48000, 24), MMRESULT(MMSYSERR_NODRIVER));
    EXPECT_EQ(player.m_hWaveOut, nullptr);
    EXPECT_EQ(player.GetVolume(), DWORD(MMSYSERR_INVALPARAM));
    EXPECT_EQ(player.Write(block, sizeof(block)), MMRESULT(MMSYSERR_INVALPARAM));
}

TEST_F(WaveOutPlayer, ReopeningReturnsAndFreesTheBlocksStillQueued) {
    CountingWaveOut player;
    ASSERT_EQ(player.Open(2, 48000, 24), MMRESULT(MMSYSERR_NOERROR));
    velm::audio::hold_recording(true);
    for (BYTE seed = 0; seed < 3; ++seed) {
        auto block = samples(6 * 4800, seed);
        ASSERT_EQ(player.Write(block.data(), DWORD(block.size())), MMRESULT(MMSYSERR_NOERROR));
    }
    ASSERT_EQ(player.Open(2, 48000, 16), MMRESULT(MMSYSERR_NOERROR));
    wait_freed(player, 3);
    velm::audio::hold_recording(false);
    EXPECT_TRUE(velm::audio::recorded_bytes().empty());
}

// Blocks still queued when the player goes are returned and freed with it.
TEST_F(WaveOutPlayer, APlayerDestroyedWhilePlayingFreesItsBlocks) {
    velm::audio::hold_recording(true);
    {
        CWaveOut player;
        ASSERT_EQ(player.Open(2, 48000, 16), MMRESULT(MMSYSERR_NOERROR));
        auto block = samples(4 * 4800, 1);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(player.Write(block.data(), DWORD(block.size())), MMRESULT(MMSYSERR_NOERROR));
    }
    velm::audio::hold_recording(false);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, MM_WOM_DONE, MM_WOM_DONE, PM_REMOVE));
}

// The main window's player goes after the window posted its quit; the program must still end.
TEST_F(WaveOutPlayer, APlayerDestroyedAfterAQuitLeavesTheQuitQueued) {
    {
        CWaveOut player;
        ASSERT_EQ(player.Open(2, 48000, 16), MMRESULT(MMSYSERR_NOERROR));
        PostQuitMessage(3);
    }
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, WPARAM(3));
}

} // namespace
} // namespace velmora::testing

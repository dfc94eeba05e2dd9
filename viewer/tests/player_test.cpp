// "Play Files": one player at a time, at the live view's size, and a fresh one after closing.
#include "viewer_fixture.h"

namespace velm::viewer::testing {
namespace {

class PlayFiles : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        boot({});
        start();
    }
    CSize view_size() {
        CRect view;
        frame().m_wndView.GetWindowRect(&view);
        return view.Size();
    }
    bool floating(HWND hWnd) { return frame().m_FloatingWindows.count(hWnd) == 1; }
};

TEST_F(PlayFiles, OpensOnePlayerAtTheViewsSizeAndAFreshOneAfterClosing) {
    command(ID_FILE_PLAY);
    CPlayer* player = frame().m_pPlayer.get();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->m_hWnd, nullptr);
    EXPECT_TRUE(player->IsWindowVisible());
    EXPECT_EQ(::GetWindow(player->m_hWnd, GW_OWNER), frame().m_hWnd);
    EXPECT_EQ(player->GetImageSize(), view_size());
    EXPECT_TRUE(floating(player->m_hWnd));

    // Again while it is open: the same player.
    const HWND first = player->m_hWnd;
    command(ID_FILE_PLAY);
    EXPECT_EQ(frame().m_pPlayer->m_hWnd, first);

    // Closed, the object stays until the next "Play Files" makes a new one.
    player->SendMessage(WM_CLOSE);
    EXPECT_EQ(frame().m_pPlayer.get(), player);
    EXPECT_FALSE(::IsWindow(first));
    frame().SetWindowPos(nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(pump_until([&] { return view_size() != player->GetImageSize(); }));
    command(ID_FILE_PLAY);
    player = frame().m_pPlayer.get();
    ASSERT_NE(player->m_hWnd, nullptr);
    EXPECT_NE(player->m_hWnd, first);
    EXPECT_EQ(player->GetImageSize(), view_size());
    EXPECT_EQ(player->GetSizeMode(), UINT(IDC_PLAYER_FULL));
    EXPECT_FALSE(floating(first));
    EXPECT_TRUE(floating(player->m_hWnd));
}

TEST_F(PlayFiles, ClosingTheMainWindowTakesAnOpenPlayerAlong) {
    command(ID_FILE_PLAY);
    const HWND player = frame().m_pPlayer->m_hWnd;
    const HWND control = frame().m_pPlayer->GetControl()->m_hWnd;
    close();
    EXPECT_FALSE(::IsWindow(player));
    EXPECT_FALSE(::IsWindow(control));
}

} // namespace
} // namespace velm::viewer::testing

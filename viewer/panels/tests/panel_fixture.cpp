/*
 * Gives panel tests an application object, a visible owner window and access to the window
 * placements a panel saves. Commands sent to the owner are collected and turned into pairs of id
 * and code. Placements go through the application's profile as raw bytes, so a test can plant an
 * entry before a panel opens or read one afterwards. The profile helpers need the application, so
 * they work only between SetUp and TearDown.
 */
#include "panel_fixture.h"

#include "velm/ui/monitors.h"

#include <cstring>

namespace velmora::testing {

void PanelTest::SetUp() {
    GuiTest::SetUp();
    app = std::make_unique<CWinApp>(u"Velmora");
    // Set before any profile call: with a registry key, the profile functions use the registry
    // instead of an INI file.
    app->SetRegistryKey(u"Bramel");
    owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 700, 500});
    owner_wnd = CWnd::FromHandle(owner);
}

void PanelTest::TearDown() {
    // The monitor layout outlives a test, so it is put back here or the next test would run with
    // it.
    velm::ui::set_monitor_layout({});
    AfxDeleteTempMaps();
    app.reset();
    GuiTest::TearDown();
}

// Does not pump, so a test that expects posted messages has to run the queue first.
std::vector<Notification> PanelTest::notifications() {
    std::vector<Notification> found;
    for (const auto& s : take({WM_COMMAND})) {
        EXPECT_EQ(s.hwnd, owner);
        EXPECT_NE(s.lparam, 0);
        EXPECT_EQ(UINT(GetDlgCtrlID(reinterpret_cast<HWND>(s.lparam))), 0u); // a popup, not a child
        found.push_back({LOWORD(s.wparam), HIWORD(s.wparam)});
    }
    return found;
}

std::vector<BYTE> PanelTest::stored(LPCTSTR entry) {
    LPBYTE data = nullptr;
    UINT bytes = 0;
    // A missing entry gives an empty vector. On success the buffer belongs to the caller, so it is
    // copied and then freed with delete[].
    if (!app->GetProfileBinary(u"FloatingWindows", entry, &data, &bytes))
        return {};
    std::vector<BYTE> out(data, data + bytes);
    delete[] data;
    return out;
}

void PanelTest::store(LPCTSTR entry, const std::vector<BYTE>& bytes) {
    ASSERT_TRUE(app->WriteProfileBinary(u"FloatingWindows", entry, const_cast<BYTE*>(bytes.data()),
                                        UINT(bytes.size())));
}

std::vector<BYTE> PanelTest::placement_bytes(POINT top_left, UINT show_command) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.showCmd = show_command;
    // A size other than the template's, which must not be taken.
    placement.rcNormalPosition = {top_left.x, top_left.y, top_left.x + 900, top_left.y + 700};
    std::vector<BYTE> bytes(sizeof(placement));
    std::memcpy(bytes.data(), &placement, sizeof(placement));
    return bytes;
}

CString PanelTest::text(const CFloatingDlg& panel, int id) {
    CString out;
    panel.GetDlgItemText(id, out);
    return out;
}

} // namespace velmora::testing

// Panels under test: a temporary profile, an application object, and an owner window standing in
// for the main window that records the panels' notifications.
#pragma once

#include "gui_fixture.h"
#include "mfc_print.h"
#include "panels/panels.h"
#include "velm/testsupport/testsupport.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

namespace velmora::testing {

struct Notification {
    UINT panel;
    WORD code;
    bool operator==(const Notification&) const = default;
};

inline void PrintTo(const Notification& n, std::ostream* os) {
    *os << '(' << n.panel << ", " << n.code << ')';
}

class PanelTest : public velm::ui::testing::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The notifications the owner got since the last call; each panel's window was lParam.
    std::vector<Notification> notifications();

    // The stored placement of a panel class, or nothing.
    std::vector<BYTE> stored(LPCTSTR entry);
    void store(LPCTSTR entry, const std::vector<BYTE>& bytes);
    static std::vector<BYTE> placement_bytes(POINT top_left, UINT show_command);

    CString text(const CFloatingDlg& panel, int id);

    std::unique_ptr<CWinApp> app;
    HWND owner = nullptr;
    CWnd* owner_wnd = nullptr;

private:
    velm::testsupport::TempHome home_{"panels"};
};

} // namespace velmora::testing

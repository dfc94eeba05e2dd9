// The application object: it runs the dialog with its title and icon and ends with it.
#include "keldrum_fixture.h"

#include "keldrum_app.h"
#include "velm/ui/modal_hook.h"

namespace keldrum::testing {
namespace {

using Application = KeldrumTest;

TEST_F(Application, RunsTheDialogOnceAndEnds) {
    boot(0);
    CKeldrumApp app;
    int shown = 0;
    // The hook stands in for the user: it inspects the open dialog and then cancels it, which lets
    // DoModal() return.
    velm::ui::set_modal_hook([&](HWND dialog) {
        ++shown;
        WCHAR title[64] = {};
        GetWindowTextW(dialog, title, 64);
        EXPECT_EQ(std::u16string(title), u"Velmora Driver Manager");
        const auto icon = SendMessageW(dialog, WM_GETICON, ICON_BIG, 0);
        EXPECT_NE(icon, 0);
        // The constructor loads one icon, and OnInitDialog() sets it for both sizes, so the three
        // handles must be equal.
        EXPECT_EQ(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0), icon);
        EXPECT_EQ(SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0), icon);
        click(dialog, IDCANCEL);
    });
    // FALSE tells MFC not to start a message loop.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(std::u16string(app.m_pszRegistryKey), u"Local AppWizard-Generated Applications");
    // The dialog was a local object, so the pointer must not outlive it.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

} // namespace
} // namespace keldrum::testing

// A window's big and small icons.
#include "gui_fixture.h"

#include <QApplication>
#include <QWidget>

namespace velm::ui::testing {
namespace {

using WindowIcons = GuiTest;

// WM_SETICON returns the icon it replaces, or 0 for the first. ICON_SMALL2 prefers the small icon
// and falls back to the big one, whereas ICON_SMALL has no fallback: with just `app` set as big,
// they answer `app` and 0.
TEST_F(WindowIcons, SetIconAnswersTheReplacedIconAndGetIconFallsBackForSmall2) {
    HWND top = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 100, 100});
    const auto app = reinterpret_cast<LPARAM>(LoadIconW(nullptr, IDI_APPLICATION));
    const auto error = reinterpret_cast<LPARAM>(LoadIconW(nullptr, IDI_ERROR));
    ASSERT_NE(app, 0);
    ASSERT_NE(error, 0);

    EXPECT_EQ(SendMessageW(top, WM_GETICON, ICON_SMALL2, 0), 0);
    EXPECT_EQ(SendMessageW(top, WM_SETICON, ICON_BIG, app), 0);
    EXPECT_EQ(SendMessageW(top, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_EQ(SendMessageW(top, WM_GETICON, ICON_SMALL2, 0), app);
    EXPECT_EQ(SendMessageW(top, WM_SETICON, ICON_SMALL, error), 0);
    EXPECT_EQ(SendMessageW(top, WM_GETICON, ICON_SMALL2, 0), error);
    EXPECT_EQ(SendMessageW(top, WM_SETICON, ICON_BIG, error), app);
    EXPECT_EQ(SendMessageW(top, WM_GETICON, ICON_BIG, 0), error);

    // The top-level widget shows it.
    bool shown = false;
    // Looks through the application's top-level widgets and is satisfied by one whose icon yields
    // a pixmap; it does not compare the picture.
    for (QWidget* widget : QApplication::topLevelWidgets())
        shown = shown || !widget->windowIcon().pixmap(16).isNull();
    EXPECT_TRUE(shown);
    DestroyWindow(top);
}

} // namespace
} // namespace velm::ui::testing

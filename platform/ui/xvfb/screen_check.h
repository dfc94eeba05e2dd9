// A screenshot of the whole X screen held against what the program says it drew where.
#pragma once

#include <windows.h>

#include <QImage>

#include <string>
#include <vector>

namespace velm::ui::xvfb {

// The root window's contents with every window on it, as the X server holds them (copied by the
// server itself, not rebuilt window by window as xwd -root does: that showed a window lying wholly
// over another of the program's windows black). GUI thread; a null image when there is no screen.
QImage take_screenshot();

// A rectangle (screen coordinates) the program filled with one colour: its corners and centre
// have the colour, the pixels just outside each edge do not.
struct Fill {
    std::string name;
    RECT rect;
    COLORREF colour;
};

// One line per fill that does not hold; empty when all do.
std::vector<std::string> check_fills(const QImage& screen, const std::vector<Fill>& fills);

// A rectangle (screen coordinates) the program wrote text in: some of its pixels are dark.
struct Ink {
    std::string name;
    RECT rect;
};

// One line per rectangle without dark pixels.
std::vector<std::string> check_ink(const QImage& screen, const std::vector<Ink>& inks);

// One line per rectangle (a window the program painted) that is mostly black, as a window
// left unpainted on the screen shows.
std::vector<std::string> check_painted(const QImage& screen, const std::vector<Ink>& windows);

} // namespace velm::ui::xvfb

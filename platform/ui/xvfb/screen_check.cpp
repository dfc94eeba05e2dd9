/*
 * Captures the screen and samples pixels inside given rectangles, turning each unmet expectation
 * into a message, so an empty vector means success. take_screenshot supplies the image; the checks
 * only read it and share no state, so several can run on one capture in any order. Positions off
 * the image count against the rectangle being tested, so a null image fails every listed rectangle
 * instead of passing unnoticed.
 */
#include "screen_check.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

namespace velm::ui::xvfb {

QImage take_screenshot() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

namespace {

// COLORREF keeps red in its low byte and QRgb keeps blue there, so the channels are repacked:
// RGB(255, 128, 0) is 0x000080FF and becomes 0xFFFF8000.
QRgb rgb(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

std::string describe(const std::string& name, const char* where, QPoint at, QRgb found) {
    char text[160];
    std::snprintf(text, sizeof(text), "%s: %s pixel (%d, %d) is #%06x", name.c_str(), where, at.x(),
                  at.y(), found & 0xFFFFFF);
    return text;
}

} // namespace

std::vector<std::string> check_fills(const QImage& screen, const std::vector<Fill>& fills) {
    std::vector<std::string> failures;
    // Off-screen points read as 0, whose alpha of 0 can never equal the opaque wanted colour.
    auto pixel = [&](QPoint at) { return screen.valid(at) ? screen.pixel(at) : 0u; };
    for (const auto& fill : fills) {
        const RECT& r = fill.rect;
        QRgb want = rgb(fill.colour) | 0xFF000000;
        // right and bottom are exclusive, hence the - 1: a rectangle from 0 to 80 is sampled at x
        // 0, 79 and 40.
        const QPoint inside[] = {{int(r.left), int(r.top)},
                                 {int(r.right) - 1, int(r.top)},
                                 {int(r.left), int(r.bottom) - 1},
                                 {int(r.right) - 1, int(r.bottom) - 1},
                                 {int(r.left + r.right) / 2, int(r.top + r.bottom) / 2}};
        for (QPoint at : inside)
            if (pixel(at) != want)
                failures.push_back(describe(fill.name, "inside", at, pixel(at)));
        int mid_x = int(r.left + r.right) / 2, mid_y = int(r.top + r.bottom) / 2;
        const QPoint outside[] = {{int(r.left) - 1, mid_y},
                                  {int(r.right), mid_y},
                                  {mid_x, int(r.top) - 1},
                                  {mid_x, int(r.bottom)}};
        // Points off the screen are skipped here, so a fill flush with the screen's edge can still
        // pass.
        for (QPoint at : outside)
            if (screen.valid(at) && pixel(at) == want)
                failures.push_back(describe(fill.name, "outside", at, pixel(at)));
    }
    return failures;
}

std::vector<std::string> check_ink(const QImage& screen, const std::vector<Ink>& inks) {
    std::vector<std::string> failures;
    for (const auto& ink : inks) {
        bool dark = false;
        // Both loops stop at the first dark pixel. Darkness is judged by grey value, so pure blue,
        // with grey 39, also counts as ink.
        for (int y = int(ink.rect.top); y < int(ink.rect.bottom) && !dark; ++y)
            for (int x = int(ink.rect.left); x < int(ink.rect.right) && !dark; ++x)
                dark = screen.valid(x, y) && qGray(screen.pixel(x, y)) < 96;
        if (!dark)
            failures.push_back(ink.name + ": no text");
    }
    return failures;
}

std::vector<std::string> check_painted(const QImage& screen, const std::vector<Ink>& windows) {
    std::vector<std::string> failures;
    for (const auto& window : windows) {
        long black = 0, all = 0;
        for (int y = int(window.rect.top); y < int(window.rect.bottom); ++y)
            for (int x = int(window.rect.left); x < int(window.rect.right); ++x, ++all)
                black += !screen.valid(x, y) || (screen.pixel(x, y) & 0xFFFFFF) == 0;
        // Exactly half black still passes, 50 of 100 but not 51; an empty rectangle fails.
        if (all == 0 || 2 * black > all)
            failures.push_back(window.name + ": " + std::to_string(black) + " of " +
                               std::to_string(all) + " pixels black");
    }
    return failures;
}

} // namespace velm::ui::xvfb

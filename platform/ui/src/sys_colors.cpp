// GetSysColor and GetSysColorBrush: one fixed palette, so drawing agrees on every desktop.
#include "sys_colors.h"

#include "../gdi/src/objects.h"

#include <array>

namespace velm::ui {
namespace {

// COLOR_MENUBAR is the highest index, 30, which makes 31 entries.
constexpr int kColours = COLOR_MENUBAR + 1;

constexpr std::array<COLORREF, kColours> kPalette = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
    RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
    RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
    RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(67, 78, 84),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
    RGB(215, 228, 242), RGB(0, 120, 215),   RGB(240, 240, 240),
};

// Index 25 has no COLOR_ constant; its palette entry only keeps the later ones in their places.
bool valid_index(int index) {
    return index >= 0 && index < kColours && index != 25;
}

} // namespace

std::optional<QBrush> brush_of(HBRUSH brush) {
    // Small values are tried as a colour index first: 6 means index 5, COLOR_WINDOW, which is
    // white here. 0 names no brush, and 26 fails valid_index and goes on to the handle lookup.
    auto value = reinterpret_cast<uintptr_t>(brush);
    if (value >= 1 && valid_index(int(value) - 1))
        return QBrush(gdi::colour_of(kPalette[value - 1]));
    if (auto object = gdi::lookup<gdi::Brush>(brush))
        return object->brush;
    return std::nullopt;
}

bool default_control_colour(UINT msg, WPARAM hdc, LRESULT* result) {
    // The messages are numbered in a row from edits over list boxes, buttons, dialogs and scroll
    // bars to statics; WM_CTLCOLORMSGBOX lies just below and is left out.
    if (msg < WM_CTLCOLOREDIT || msg > WM_CTLCOLORSTATIC)
        return false;
    auto dc = reinterpret_cast<HDC>(hdc);
    bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
    *result = reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE));
    return true;
}

std::optional<QBrush> answered_brush(UINT msg, WPARAM hdc, LRESULT answer) {
    auto brush = brush_of(reinterpret_cast<HBRUSH>(answer));
    // The call overwrites the local answer with the default brush, hence the second lookup.
    if (!brush && default_control_colour(msg, hdc, &answer))
        brush = brush_of(reinterpret_cast<HBRUSH>(answer));
    return brush;
}

} // namespace velm::ui

using namespace velm::ui;

DWORD WINAPI GetSysColor(int nIndex) {
    // 0 is also black, so the result does not reveal a bad index.
    return valid_index(nIndex) ? kPalette[size_t(nIndex)] : 0;
}

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
    // Made once, on the first call, and shared afterwards, so an index gives the same handle each
    // time. The slot of index 25 stays null.
    static const auto brushes = [] {
        std::array<HBRUSH, kColours> made{};
        for (int i = 0; i < kColours; ++i) {
            if (!valid_index(i))
                continue;
            auto brush = std::make_shared<gdi::Brush>(QBrush(gdi::colour_of(kPalette[size_t(i)])));
            brush->stock = true;
            made[size_t(i)] = static_cast<HBRUSH>(gdi::insert_object(brush));
        }
        return made;
    }();
    return valid_index(nIndex) ? brushes[size_t(nIndex)] : nullptr;
}

// The standard scroll bars: shown while their range leaves something to scroll, taking their
// place from the client area, and sending the window its scroll codes with 32-bit thumb positions.
#include "gui_fixture.h"
#include "scroll_bar_driver.h"

namespace velm::ui::testing {
namespace {

class ScrollBars : public GuiTest {};

using Size = std::pair<LONG, LONG>;

// A client rectangle starts at 0, 0, so its right and bottom edges are the width and height.
Size client_size(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return {r.right, r.bottom};
}

TEST_F(ScrollBars, ARangeShowsOrHidesItsBarAndTheClientAreaFollows) {
    HWND hwnd = make(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
    take({});
    // One call and the state expected after it. The steps build on each other: each starts from
    // the bars the previous one left, so their order matters.
    struct Step {
        int bar;
        SCROLLINFO info;
        Size client;
        bool horz_shown, vert_shown, vert_enabled;
    };
    const UINT range = SIF_RANGE | SIF_PAGE;
    // A bar takes 17 pixels, so 300 x 200 becomes 283 wide with a vertical bar and 183 high with a
    // horizontal one. A range of 0 to 99 has 100 positions, which a page of 183 or 283 covers, so
    // its bar hides. With SIF_DISABLENOSCROLL it stays, disabled, and still takes its place.
    for (const auto& s : std::initializer_list<Step>{
             {SB_VERT,
              {sizeof(SCROLLINFO), range, 0, 99999, 200, 0, 0},
              {283, 200},
              false,
              true,
              true},
             {SB_HORZ,
              {sizeof(SCROLLINFO), range, 0, 99, 283, 0, 0},
              {283, 200},
              false,
              true,
              true}, // fits: stays hidden
             {SB_HORZ,
              {sizeof(SCROLLINFO), range, 0, 999, 283, 0, 0},
              {283, 183},
              true,
              true,
              true},
             {SB_VERT,
              {sizeof(SCROLLINFO), range, 0, 99, 183, 0, 0},
              {300, 183},
              true,
              false,
              false},
             {SB_VERT,
              {sizeof(SCROLLINFO), range, 0, 999, 183, 0, 0},
              {283, 183},
              true,
              true,
              true},
             {SB_VERT,
              {sizeof(SCROLLINFO), range | SIF_DISABLENOSCROLL, 0, 99, 183, 0, 0},
              {283, 183},
              true,
              true,
              false},
         }) {
        SetScrollInfo(hwnd, s.bar, &s.info, TRUE);
        EXPECT_EQ(client_size(hwnd), s.client) << s.info.nMax;
        EXPECT_EQ(scroll_bar(hwnd, SB_HORZ) != nullptr, s.horz_shown) << s.info.nMax;
        // An assertion rather than an expectation, because the next check uses the bar's pointer.
        ASSERT_EQ(scroll_bar(hwnd, SB_VERT) != nullptr, s.vert_shown) << s.info.nMax;
        if (s.vert_shown) {
            EXPECT_EQ(scroll_bar(hwnd, SB_VERT)->isEnabled(), s.vert_enabled) << s.info.nMax;
        }
        // The style bit must follow the bar, since callers can read visibility from either.
        EXPECT_EQ(bool(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VSCROLL), s.vert_shown);
    }
    // Each change of the client size was announced.
    auto sizes = take({WM_SIZE});
    std::vector<LPARAM> announced;
    for (const auto& s : sizes)
        announced.push_back(s.lparam);
    // Six steps give only four messages: the second and the last leave the client size as it was.
    // The width is in the low word and the height in the high word.
    EXPECT_EQ(announced, (std::vector<LPARAM>{MAKELPARAM(283, 200), MAKELPARAM(283, 183),
                                              MAKELPARAM(300, 183), MAKELPARAM(283, 183)}));

    // Hiding both bars gives the client area its full size back. A bar number that does not exist
    // and a destroyed window both make the call fail.
    EXPECT_TRUE(ShowScrollBar(hwnd, SB_BOTH, FALSE));
    EXPECT_EQ(client_size(hwnd), (Size{300, 200}));
    EXPECT_FALSE(ShowScrollBar(hwnd, 9, TRUE));
    DestroyWindow(hwnd);
    EXPECT_FALSE(ShowScrollBar(hwnd, SB_VERT, TRUE));
}

TEST_F(ScrollBars, BarsOfAChildSitInsideItsBorder) {
    HWND top = make(WS_POPUP | WS_VISIBLE, {0, 0, 400, 300});
    HWND child = make(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, {10, 10, 110, 110}, top);
    // The rectangle is given by its edges, so the child is 100 x 100. The border takes one pixel
    // on each side, leaving 98, and the bar 17 of the width, leaving 81. The bar therefore starts
    // at x = 1 + 81.
    EXPECT_EQ(client_size(child), (Size{100 - 2 - 17, 98}));
    QScrollBar* bar = scroll_bar(child, SB_VERT);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(1 + 81, 1, 17, 98));
}

TEST_F(ScrollBars, UserActionsSendScrollCodesAndTheBarMovesOnlyWhenTheWindowSetsIt) {
    HWND hwnd = make(WS_POPUP | WS_VISIBLE, {0, 0, 200, 300});
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 99999, 100, 0, 0};
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    QScrollBar* bar = scroll_bar(hwnd, SB_VERT);
    ASSERT_NE(bar, nullptr);

    // Holds both forms of the position: message_pos is the 16-bit one from the message, and track
    // is the 32-bit one that GetScrollInfo reports while the message is handled.
    struct Code {
        UINT code;
        int message_pos, track;
        bool operator==(const Code&) const = default;
    };
    std::vector<Code> codes;
    handler = [&](HWND, UINT msg, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_VSCROLL) {
            SCROLLINFO now{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(hwnd, SB_VERT, &now);
            codes.push_back({LOWORD(wparam), HIWORD(wparam), now.nTrackPos});
        }
        return std::nullopt;
    };

    struct Case {
        QStyle::SubControl part;
        UINT code;
    };
    for (const auto& c : {Case{QStyle::SC_ScrollBarAddLine, SB_LINEDOWN},
                          Case{QStyle::SC_ScrollBarAddPage, SB_PAGEDOWN}}) {
        codes.clear();
        click_part(bar, c.part);
        // One click sends its own code and then SB_ENDSCROLL, both with position 0 because neither
        // is a thumb code.
        EXPECT_EQ(codes, (std::vector<Code>{{c.code, 0, 0}, {SB_ENDSCROLL, 0, 0}}));
        EXPECT_EQ(bar->value(), 0); // the window did not move it
    }

    codes.clear();
    drag_thumb(bar, 0.6);
    ASSERT_EQ(codes.size(), 3u);
    // The exact position depends on the bar's geometry, so it is taken from the first message and
    // the rest are compared with it. The message carries only the low 16 bits: 70000 would arrive
    // as 4464, which is why a window has to ask for SIF_TRACKPOS.
    int track = codes[0].track;
    EXPECT_GT(track, 50000); // beyond what the message's 16 bits hold
    EXPECT_EQ(codes[0], (Code{SB_THUMBTRACK, track & 0xFFFF, track}));
    EXPECT_EQ(codes[1], (Code{SB_THUMBPOSITION, track & 0xFFFF, track}));
    EXPECT_EQ(codes[2].code, UINT(SB_ENDSCROLL));
    // Nobody called SetScrollPos, so after the release both the bar and the stored position are
    // back at 0.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 0);

    // A window that follows the thumb keeps it where it was let go.
    handler = [&](HWND, UINT msg, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_VSCROLL && LOWORD(wparam) == SB_THUMBTRACK) {
            SCROLLINFO now{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(hwnd, SB_VERT, &now);
            // Setting the position while the thumb is still tracked is what makes it stay after
            // the release.
            SetScrollPos(hwnd, SB_VERT, now.nTrackPos, TRUE);
        }
        return std::nullopt;
    };
    // The same drag from the same start, 0, must reach the same position as before, so track from
    // the first drag serves as the expected value.
    drag_thumb(bar, 0.6);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), track);
    EXPECT_EQ(bar->value(), track);
}

} // namespace
} // namespace velm::ui::testing

// Window calls beside the controls: moving several windows, z-order, scroll values, backgrounds
// and system colours, bitmap files, DrawIcon and SetCursor.
#include "gui_fixture.h"

#include "../gdi/src/objects.h"
#include "velm/ui/surface.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

#include <filesystem>
#include <fstream>

namespace velm::ui::testing {
namespace {

class WindowCalls : public GuiTest {};

QRgb rgb(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Leaves the whole job to DefWindowProcW, so the background found by the erase test can only come
// from default handling of the class brush.
LRESULT CALLBACK plain_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

TEST_F(WindowCalls, DefaultEraseUsesTheClassBrush) {
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    struct Case {
        LPCWSTR name;
        HBRUSH brush;
        QRgb expected;
    };
    // A class brush may be a system colour index plus one instead of a handle; the added one keeps
    // index 0 apart from null. The null case expects white because nothing erases the surface.
    for (const auto& c : std::initializer_list<Case>{
             {u"FaceBrush", reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1),
              rgb(GetSysColor(COLOR_3DFACE))},
             {u"GreenBrush", green, qRgb(0, 200, 0)},
             {u"NoBrush", nullptr, qRgb(255, 255, 255)}, // left as it was
         }) {
        // The background belongs to the class and not to the window, so each case registers a
        // class of its own and unregisters it once its window is destroyed.
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = plain_proc;
        wc.lpszClassName = c.name;
        wc.hbrBackground = c.brush;
        RegisterClassExW(&wc);
        HWND hwnd = CreateWindowExW(0, c.name, u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 40, nullptr,
                                    nullptr, nullptr, nullptr);
        // Paints at once if an update is pending, so the pixel can be read without running an
        // event loop.
        UpdateWindow(hwnd);
        auto surface = surface_of(hwnd);
        EXPECT_EQ(surface->image().pixel(10, 10), c.expected)
            << QString::fromUtf16(c.name).toStdString();
        DestroyWindow(hwnd);
        UnregisterClassW(c.name, nullptr);
    }
    DeleteObject(green);
}

TEST_F(WindowCalls, SystemColoursAndTheirSharedBrushes) {
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), RGB(0, 0, 0));
    // An unknown index answers 0, which is also the value of black, so the result alone cannot
    // tell the two apart.
    EXPECT_EQ(GetSysColor(99), 0u);
    HBRUSH face = GetSysColorBrush(COLOR_3DFACE);
    ASSERT_NE(face, nullptr);
    // COLOR_BTNFACE and COLOR_3DFACE are two names for one index, so the same shared brush has to
    // come back.
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
    DeleteObject(face); // shared: stays
    EXPECT_EQ(GetObjectType(face), DWORD(OBJ_BRUSH));
    EXPECT_EQ(GetSysColorBrush(-1), nullptr);
}

// A 24-bit bottom-up file of `w` x `h` whose pixel (x, y) is (x * 50, y * 50, 7) as R, G, B.
std::vector<char> bmp_file(int w, int h) {
    // Rows of a BMP are padded to a multiple of 4 bytes: for w = 3, (9 + 3) & ~3 gives 12, so 3
    // bytes of each row are padding.
    int stride = (w * 3 + 3) & ~3;
    std::vector<char> file(54 + size_t(stride * h));
    // Writes the low `bytes` bytes of `v`, lowest first, as BMP fields are little-endian whatever
    // the host's order.
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + size_t(i)] = char(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, uint32_t(file.size()), 4);
    // Pixels start at 54: a 14-byte file header and a 40-byte info header. The positive height
    // written at 22 marks the rows as bottom-up, and the fields left at zero include the
    // compression, which means plain RGB.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(w), 4);
    put(22, uint32_t(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The last picture row is stored first, and each pixel is stored as B, G, R. In a 3 x
            // 2 file, pixel (2, 1) lies at 54 + 0 * 12 + 6 = 60, while (0, 0) lies at 54 + 12 =
            // 66.
            size_t at = 54 + size_t((h - 1 - y) * stride + x * 3);
            put(at, 7, 1);
            put(at + 1, uint32_t(y * 50), 1);
            put(at + 2, uint32_t(x * 50), 1);
        }
    return file;
}

TEST_F(WindowCalls, BitmapFilesLoadRightWayUpAndBadFilesFail) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    auto dir = std::filesystem::temp_directory_path() / ("velm_images_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, std::vector<char> bytes) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is handed out.
        std::ofstream(dir / name, std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
        return (dir / name).u16string();
    };
    auto good = write("good.bmp", bmp_file(3, 2));
    auto cut = bmp_file(3, 2);
    // The whole file has 54 + 2 * 12 = 78 bytes. Cutting it to 60 keeps both headers intact and
    // just two pixels, so the failure must come from the missing pixel data.
    cut.resize(60);
    auto truncated = write("cut.bmp", cut);
    auto garbage = write("garbage.bmp", std::vector<char>(100, 'x'));

    for (UINT flags : {UINT(LR_LOADFROMFILE), UINT(LR_LOADFROMFILE | LR_CREATEDIBSECTION)}) {
        auto* bitmap =
            static_cast<HBITMAP>(LoadImageW(nullptr, good.c_str(), IMAGE_BITMAP, 0, 0, flags));
        auto object = gdi::lookup<gdi::Bitmap>(bitmap);
        ASSERT_TRUE(object);
        // The object may keep its rows in file order and say so in `bottom_up`. Mirroring in that
        // case lets the same pixel checks serve both flag sets: (2, 1) is 2 * 50, 1 * 50, 7.
        QImage picture = object->bottom_up ? object->image.mirrored() : object->image;
        EXPECT_EQ(picture.size(), QSize(3, 2));
        EXPECT_EQ(picture.pixel(2, 1), qRgb(100, 50, 7));
        EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 0, 7));
        DeleteObject(bitmap);
    }
    for (const auto& bad : {truncated, garbage, (dir / "missing.bmp").u16string()})
        EXPECT_EQ(LoadImageW(nullptr, bad.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    // This is the error of the last load in the loop, so the missing file has to stay at the end
    // of the list.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    std::filesystem::remove_all(dir);
}

// A device or a file larger than the reader's cap is refused before its bytes are read: a
// settings value naming /dev/zero or a huge file costs nothing.
TEST_F(WindowCalls, BitmapFilesThatAreNotRegularOrTooLargeAreRefusedUnread) {
    auto huge =
        std::filesystem::temp_directory_path() / ("velm_huge_" + std::to_string(getpid()) + ".bmp");
    {
        auto head = bmp_file(3, 2);
        std::ofstream(huge, std::ios::binary).write(head.data(), std::streamsize(head.size()));
    }
    // 3 GiB; the cast is needed because 3 << 30 does not fit in a 32-bit int. The file begins with
    // valid headers, so its size is what sets it apart from a good one.
    std::filesystem::resize_file(huge, uint64_t(3) << 30); // sparse: nothing is written
    struct Case {
        std::u16string path;
        DWORD error;
    } cases[] = {
        {u"/dev/zero", ERROR_INVALID_DATA},
        {std::filesystem::temp_directory_path().u16string(), ERROR_INVALID_DATA},
        {huge.u16string(), ERROR_NOT_ENOUGH_MEMORY},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a code left by the previous one cannot satisfy the check
        // below.
        SetLastError(0);
        EXPECT_EQ(LoadImageW(nullptr, c.path.c_str(), IMAGE_BITMAP, 0, 0,
                             LR_LOADFROMFILE | LR_CREATEDIBSECTION),
                  nullptr);
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.path.begin(), c.path.end());
    }
    std::filesystem::remove(huge);
}

TEST_F(WindowCalls, DrawIconDrawsTheIconsPicture) {
    auto path =
        std::filesystem::temp_directory_path() / ("velm_icon_" + std::to_string(getpid()) + ".png");
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(path.string())));
    HICON icon = static_cast<HICON>(
        LoadImageW(nullptr, path.u16string().c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    // Removed before the icon is drawn: the loaded icon must hold its own picture and not depend
    // on the file.
    std::filesystem::remove(path);
    ASSERT_NE(icon, nullptr);

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 40, 40);
    HGDIOBJ old = SelectObject(dc, target);
    // The 32 x 32 icon at (4, 4) covers 4 to 35 both ways. So (20, 20) must be red, while (2, 2)
    // lies outside and keeps the black of the new bitmap.
    EXPECT_TRUE(DrawIcon(dc, 4, 4, icon));
    EXPECT_EQ(gdi::lookup<gdi::Bitmap>(target)->image.pixel(20, 20), qRgb(255, 0, 0));
    EXPECT_EQ(gdi::lookup<gdi::Bitmap>(target)->image.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_TRUE(DestroyIcon(icon));
    // The destroyed handle is refused, while the same DC still accepts a stock icon in the next
    // call, so the failure is due to the icon.
    EXPECT_FALSE(DrawIcon(dc, 0, 0, icon));
    EXPECT_TRUE(DrawIcon(dc, 0, 0, LoadIconW(nullptr, IDI_WARNING)));
    // GDI does not delete a bitmap properly while it is selected into a DC, so the old one goes
    // back in first.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

TEST_F(WindowCalls, StandardCursorsAreSharedAndSetCursorShowsThem) {
    HCURSOR sizing = LoadCursorW(nullptr, IDC_SIZEWE);
    ASSERT_NE(sizing, nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_SIZEWE), sizing);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    // SetCursor returns the cursor it replaces, which the next checks use to follow the sequence.
    // `before` is put back at the end because Qt's override cursor belongs to the application and
    // would carry over into later tests.
    HCURSOR before = SetCursor(sizing);
    EXPECT_EQ(SetCursor(LoadCursorW(nullptr, IDC_WAIT)), sizing);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(DestroyCursor(sizing)); // shared: nothing happens
    EXPECT_EQ(SetCursor(sizing), LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(GetCursor(), sizing);
    SetCursor(before);
}

// RECT has no operator==, so the edges are returned as a tuple, which EXPECT_EQ can compare
// directly.
std::tuple<LONG, LONG, LONG, LONG> rect_of(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return {r.left, r.top, r.right, r.bottom};
}

// Window a is the first in the batch, so if the moves were applied and announced one by one, its
// WM_WINDOWPOSCHANGED would come while b and c were still in their old places. The handler reads
// their rectangles at that very moment.
TEST_F(WindowCalls, DeferredWindowsAllMoveBeforeAnyIsTold) {
    HWND top = make(WS_POPUP | WS_VISIBLE, {0, 0, 400, 300});
    HWND a = make(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, top, 1);
    HWND b = make(WS_CHILD | WS_VISIBLE, {0, 20, 10, 30}, top, 2);
    HWND c = make(WS_CHILD | WS_VISIBLE, {0, 40, 10, 50}, top, 3);
    std::vector<std::tuple<LONG, LONG, LONG, LONG>> seen_by_a;
    handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == a && msg == WM_WINDOWPOSCHANGED)
            seen_by_a = {rect_of(b), rect_of(c)};
        return std::nullopt;
    };
    HDWP positions = BeginDeferWindowPos(3);
    // Each call may return a different handle for the batch, so the result must replace the old
    // one before the next call.
    positions = DeferWindowPos(positions, a, nullptr, 100, 0, 20, 20, SWP_NOZORDER);
    positions = DeferWindowPos(positions, b, nullptr, 100, 50, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    positions = DeferWindowPos(positions, c, nullptr, 0, 0, 30, 30, SWP_NOZORDER | SWP_NOMOVE);
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(rect_of(b), std::tuple(0, 20, 10, 30)); // nothing moved yet
    EXPECT_EQ(std::get<0>(rect_of(a)), 0);
    // Discards the messages from creating the windows, so the count below covers the batch alone.
    take({});
    ASSERT_TRUE(EndDeferWindowPos(positions));
    EXPECT_EQ(rect_of(a), std::tuple(100, 0, 120, 20));
    // b keeps its 10 x 10 size and goes to (100, 50); c keeps its place at (0, 40) and grows to 30
    // x 30. The parent is a frameless popup at (0, 0), so child and screen coordinates are the
    // same here.
    EXPECT_EQ(seen_by_a, (std::vector<std::tuple<LONG, LONG, LONG, LONG>>{{100, 50, 110, 60},
                                                                          {0, 40, 30, 70}}));
    auto moves = take({WM_WINDOWPOSCHANGED});
    EXPECT_EQ(moves.size(), 3u);
    EXPECT_FALSE(EndDeferWindowPos(positions)); // used up

    DestroyWindow(c);
    positions = BeginDeferWindowPos(2);
    positions = DeferWindowPos(positions, a, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    // The result is deliberately not assigned, so `positions` still names the batch that the
    // failure released. Ending it must fail, and the queued move of a is lost with it: its left
    // edge stays at 100 and not 0.
    EXPECT_EQ(DeferWindowPos(positions, c, nullptr, 0, 0, 0, 0, SWP_NOZORDER), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(EndDeferWindowPos(positions)); // freed with the failure
    EXPECT_EQ(std::get<0>(rect_of(a)), 100);
    EXPECT_EQ(BeginDeferWindowPos(-1), nullptr);
}

// Lists a window and its siblings from the top of the z-order down. It starts at GW_HWNDFIRST, so
// whichever sibling is passed in gives the same list.
std::vector<HWND> z_order(HWND first) {
    std::vector<HWND> order;
    for (HWND w = GetWindow(first, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
        order.push_back(w);
    return order;
}

TEST_F(WindowCalls, SetWindowPosChangesTheZOrderAndTopmostWindowsStayAbove) {
    HWND top = make(WS_POPUP | WS_VISIBLE, {0, 0, 400, 300});
    HWND a = make(WS_CHILD | WS_VISIBLE, {0, 0, 100, 100}, top, 1);
    HWND b = make(WS_CHILD | WS_VISIBLE, {50, 50, 150, 150}, top, 2);
    HWND c = make(WS_CHILD | WS_VISIBLE, {300, 0, 350, 50}, top, 3);
    constexpr UINT kStay = SWP_NOMOVE | SWP_NOSIZE;
    EXPECT_EQ(z_order(a), (std::vector{a, b, c})); // creation order, first on top
    struct Step {
        HWND hwnd, after;
        std::vector<HWND> expected;
    };
    // Each step starts from the order left by the one before, so the rows cannot be rearranged.
    // `after` is the window that ends up directly above the moved one: from {a, b, c}, placing a
    // after c gives {b, c, a}, then placing it after b gives {b, a, c}.
    for (const auto& s : std::initializer_list<Step>{
             {c, HWND_TOP, {c, a, b}},
             {c, HWND_BOTTOM, {a, b, c}},
             {a, c, {b, c, a}},
             {a, b, {b, a, c}},
         }) {
        ASSERT_TRUE(SetWindowPos(s.hwnd, s.after, 0, 0, 0, 0, kStay));
        EXPECT_EQ(z_order(a), s.expected);
    }
    EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
    // The widgets follow: where a and b overlap, the one moved on top is found.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, kStay);
    // (75, 75) lies in both a (0 to 100) and b (50 to 150), so the answer depends on their z-order
    // alone.
    EXPECT_EQ(WindowFromPoint(POINT{75, 75}), b);
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, kStay);
    EXPECT_EQ(WindowFromPoint(POINT{75, 75}), a);

    HWND other = make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    ASSERT_TRUE(SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, kStay));
    EXPECT_TRUE(GetWindowLongPtrW(other, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // HWND_TOP raises a window only within its own group, so an ordinary window stays below the
    // topmost ones.
    SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, kStay);
    EXPECT_EQ(GetWindow(top, GW_HWNDFIRST), other); // still above
    SetWindowPos(other, HWND_NOTOPMOST, 0, 0, 0, 0, kStay);
    EXPECT_FALSE(GetWindowLongPtrW(other, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(IsWindowVisible(other));
    // A destroyed sibling as the insert-after window makes the call fail, though the window to be
    // moved is itself valid.
    HWND gone = make(WS_CHILD, {0, 0, 1, 1}, top, 4);
    DestroyWindow(gone);
    EXPECT_FALSE(SetWindowPos(a, gone, 0, 0, 0, 0, kStay));
}

TEST_F(WindowCalls, ScrollValuesAre32BitAndThePositionStaysInTheRange) {
    HWND hwnd = make(WS_POPUP | WS_VSCROLL, {0, 0, 200, 200});
    // A bar whose values were never set reports the default range of 0 to 100.
    SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &info));
    EXPECT_EQ(std::pair(info.nMin, info.nMax), std::pair(0, 100));
    EXPECT_FALSE(GetScrollInfo(hwnd, SB_HORZ, &info)); // no such bar yet
    struct Step {
        SCROLLINFO set;
        int pos; // returned and kept
        UINT page;
    };
    // The position is limited to nMax - (nPage - 1): with a page of 1000, 100000 - 999 = 99001.
    // The page is limited to the length of the range, so 500000 becomes 100001, which leaves 0 as
    // the only position. Fields outside the mask keep their values, so the second and third rows
    // still see a page of 1000.
    for (const auto& s : std::initializer_list<Step>{
             {{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100000, 1000, 70000, 0},
              70000,
              1000},
             {{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 100000, 0}, 99001, 1000},
             {{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, -5, 0}, 0, 1000},
             {{sizeof(SCROLLINFO), SIF_PAGE | SIF_POS, 0, 0, 500000, 40000, 0}, 0, 100001},
         }) {
        EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, &s.set, TRUE), s.pos);
        info.fMask = SIF_ALL;
        ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &info));
        EXPECT_EQ(info.nPos, s.pos);
        EXPECT_EQ(info.nTrackPos, s.pos);
        EXPECT_EQ(info.nPage, s.page);
    }
    EXPECT_EQ(SetScrollRange(hwnd, SB_HORZ, 0, 50000, FALSE), TRUE);
    // SetScrollPos returns the previous position, here 0, whereas SetScrollInfo above returns the
    // new one. 40000 does not fit in a signed 16-bit value, so a truncated position would show.
    EXPECT_EQ(SetScrollPos(hwnd, SB_HORZ, 40000, FALSE), 0);
    EXPECT_EQ(GetScrollPos(hwnd, SB_HORZ), 40000);
    EXPECT_FALSE(GetScrollInfo(hwnd, 7, &info));

    DestroyWindow(hwnd);
    EXPECT_FALSE(GetScrollInfo(hwnd, SB_VERT, &info));
    // 0 is also a valid previous position, so only the last error shows that the call failed.
    EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, 3, TRUE), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowCalls, StaleControlsAndWindowsFailWithoutCrashing) {
    HWND top = make(WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
    std::vector<HWND> controls;
    // Controls of several classes are tried because each class gives WM_USER + 2 its own meaning.
    // Once the control is destroyed, the message must answer 0 whatever that meaning was.
    for (LPCWSTR cls : {u"Static", u"ListBox", u"msctls_updown32", u"msctls_progress32",
                        u"SysTabControl32", u"tooltips_class32"})
        controls.push_back(CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top,
                                           nullptr, nullptr, nullptr));
    for (HWND control : controls) {
        ASSERT_NE(control, nullptr);
        DestroyWindow(control);
        EXPECT_EQ(SendMessageW(control, WM_USER + 2, 5, 5), 0);
        EXPECT_FALSE(SetWindowPos(control, HWND_TOP, 0, 0, 1, 1, 0));
        EXPECT_EQ(widget_of(control), nullptr);
    }
    EXPECT_FALSE(IsIconic(controls[0]));
    EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(controls[0])), nullptr); // not a cursor
}

} // namespace
} // namespace velm::ui::testing

// The live view: zoom limits, the grid, fit to window, the pixel values of the raw copy and the
// read-out panes.
#include "viewer_fixture.h"

#include "velm/ui/modal_hook.h"
#include "velm/ui/surface.h"

#include <QMenu>
#include <QTest>

#include <cstring>

namespace velm::viewer::testing {
namespace {

// Drives the live view of a started viewer that has no boards and checks zoom, grid, pixel values,
// read-out panes and context menu. No frame is ever captured: the tests write the camera data, and
// where needed the raw bytes, straight into the main window's holder, then query the view or send
// it messages. Pixel values travel as one packed 64-bit integer, which the view returns from a raw
// copy and the main window turns into pane text, with -1 meaning no value. Each test gets its own
// window, so state set in the holder does not carry over.
class View : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        // An empty board list still boots the machine, and this has to come before start(), which
        // runs the application's InitInstance.
        boot({});
        start();
    }
    CChildView& view() { return frame().m_wndView; }

    // A raw copy of the given bytes and geometry in the holder.
    void set_raw(DWORD format, DWORD mode, WORD width, WORD height, DWORD line_bytes,
                 const std::vector<BYTE>& bytes) {
        CFrameHolder& h = frame().m_Holder;
        h.m_CameraData.PixelFormat = format;
        h.m_CameraData.CameraStatus.Mode = mode;
        h.m_CameraData.CameraStatus.Width = width;
        h.m_CameraData.CameraStatus.Height = height;
        // Drops the previous copy first, since one test calls this several times with different
        // sizes.
        h.SetRawBuffer(nullptr);
        ASSERT_TRUE(h.AllocateRaw(DWORD(bytes.size())));
        memcpy(h.m_pRaw, bytes.data(), bytes.size());
        // The line length is given separately from the width, so a test can describe more lines
        // than the bytes supply.
        h.m_nRawLineBytes = line_bytes;
    }
};

// A 64-bit word of six 10-bit samples.
void put_group(std::vector<BYTE>& out, std::initializer_list<ULONGLONG> samples) {
    ULONGLONG word = 0;
    int i = 0;
    for (ULONGLONG s : samples)
        word |= s << (10 * i++);
    const size_t at = out.size();
    out.resize(at + 8);
    memcpy(out.data() + at, &word, 8);
}

// Sixteen bits per channel, the first argument lowest; for RGB formats the arguments are R, G, B.
// Channels that fit their 16 bits leave the top bits zero, so no packed value can equal -1.
LONGLONG packed(ULONGLONG y, ULONGLONG cr, ULONGLONG cb) {
    return LONGLONG(y | cr << 16 | cb << 32);
}

TEST_F(View, ZoomStopsAtItsLimitsAndTheGridNeedsFourHundredPercent) {
    view().SetZoom(64);
    command(ID_ZOOM_IN);
    // Each step doubles or halves the zoom, and all values here are powers of two, which a double
    // holds exactly, so comparing with equality is sound.
    EXPECT_EQ(view().GetZoom(), 128.0);
    command(ID_ZOOM_IN);
    EXPECT_EQ(view().GetZoom(), 128.0);
    view().SetZoom(1.0 / 16);
    command(ID_ZOOM_OUT);
    EXPECT_EQ(view().GetZoom(), 1.0 / 32);
    command(ID_ZOOM_OUT);
    EXPECT_EQ(view().GetZoom(), 1.0 / 32);

    command(ID_ZOOM_200);
    command(ID_VIEW_GRID);
    EXPECT_FALSE(view().IsGridOn());
    command(ID_ZOOM_400);
    EXPECT_EQ(view().GetZoom(), 4.0);
    command(ID_VIEW_GRID);
    EXPECT_TRUE(view().IsGridOn());
    command(ID_ZOOM_25);
    EXPECT_EQ(view().GetZoom(), 0.25);
}

TEST_F(View, FitPutsTheWholeFrameInTheClientArea) {
    frame().m_Holder.m_CameraData.CameraStatus.Width = 1920;
    frame().m_Holder.m_CameraData.CameraStatus.Height = 1080;
    CRect window, client;
    view().GetWindowRect(&window);
    view().GetClientRect(&client);
    frame().ScreenToClient(&window);
    // MoveWindow takes the outer size in the parent's client coordinates, hence the conversion
    // above and the added border: window size minus client size.
    view().MoveWindow(window.left, window.top, 960 + window.Width() - client.Width(),
                      600 + window.Height() - client.Height());
    view().GetClientRect(&client);
    ASSERT_EQ(client.Size(), CSize(960, 600));
    view().SendMessage(WM_COMMAND, ID_ZOOM_FIT);
    // Width allows 960 / 1920 = 0.5 and height 600 / 1080 = 0.56; the smaller ratio wins, so that
    // both sides fit.
    EXPECT_EQ(view().GetZoom(), 0.5);
}

TEST_F(View, PixelValuesOfTenBitGroupsReachIntoTheirNeighbours) {
    std::vector<BYTE> raw;
    put_group(raw, {1, 2, 3, 4, 5, 6});
    put_group(raw, {11, 12, 13, 14, 15, 16});
    set_raw(PIXEL_FORMAT_YCRCB_20BIT, 0, 6, 1, 16, raw);
    // Samples run Y Cb Y Cr across both words, and two pixels share one Cb and Cr. Pixel 2 has Y=5
    // and Cb=6 from the first word, but its Cr=12 is the second sample of the next.
    const LONGLONG expected[] = {
        packed(1, 4, 2),   packed(3, 4, 2),    packed(5, 12, 6),   // even group: e = 0, 1, 2
        packed(11, 12, 6), packed(13, 16, 14), packed(15, 16, 14), // odd group
    };
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(view().GetPixelValue(CPoint(x, 0)), expected[x]) << x;

    // The neighbour group of e = 2 lies beyond the raw copy.
    raw.resize(8);
    set_raw(PIXEL_FORMAT_YCRCB_20BIT, 0, 6, 1, 16, raw);
    EXPECT_EQ(view().GetPixelValue(CPoint(1, 0)), packed(3, 4, 2));
    EXPECT_EQ(view().GetPixelValue(CPoint(2, 0)), -1);
}

TEST_F(View, PixelValuesOfEightBitRgbAndInterlacedRows) {
    set_raw(PIXEL_FORMAT_YCRCB_16BIT, 0, 2, 1, 4, {10, 20, 30, 40}); // Y0 Cb Y1 Cr
    EXPECT_EQ(view().GetPixelValue(CPoint(0, 0)), packed(10, 40, 20));
    EXPECT_EQ(view().GetPixelValue(CPoint(1, 0)), packed(30, 40, 20));

    set_raw(PIXEL_FORMAT_RGB_24BIT, 0, 1, 1, 3, {7, 8, 9}); // B G R
    EXPECT_EQ(view().GetPixelValue(CPoint(0, 0)), packed(9, 8, 7));

    // Interlaced: the copy holds field 1's lines, then field 2's; row 1 is field 2's first.
    set_raw(PIXEL_FORMAT_RGB_24BIT, CAMERA_MODE_INTERLACED, 1, 4, 3,
            {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4});
    EXPECT_EQ(view().GetPixelValue(CPoint(0, 1)), packed(3, 3, 3));
    EXPECT_EQ(view().GetPixelValue(CPoint(0, 2)), packed(2, 2, 2));
    EXPECT_EQ(view().GetPixelValue(CPoint(0, 3)), packed(4, 4, 4));

    // Outside the frame, or a line beyond a short copy.
    EXPECT_EQ(view().GetPixelValue(CPoint(1, 0)), -1);
    EXPECT_EQ(view().GetPixelValue(CPoint(0, 4)), -1);
    EXPECT_EQ(view().GetPixelValue(CPoint(-1, 0)), -1);
    // Four rows are declared but six bytes supplied: row 1 ends at byte 5, and row 2 would start
    // past the end.
    set_raw(PIXEL_FORMAT_RGB_24BIT, 0, 1, 4, 3, {1, 1, 1, 2, 2, 2});
    EXPECT_EQ(view().GetPixelValue(CPoint(0, 1)), packed(2, 2, 2));
    EXPECT_EQ(view().GetPixelValue(CPoint(0, 2)), -1);
    frame().m_Holder.SetRawBuffer(nullptr);
    EXPECT_EQ(view().GetPixelValue(CPoint(0, 0)), -1);
}

TEST_F(View, ReadOutPanesNameTheChannelsOfTheFormat) {
    frame().m_Holder.m_CameraData.PixelFormat = PIXEL_FORMAT_YCRCB_20BIT;
    frame().ShowPixelInfo(CPoint(3, 4), packed(940, 512, 64));
    EXPECT_EQ(pane(ID_INDICATOR_POSITION), CString(u"3 x 4"));
    EXPECT_EQ(pane(ID_INDICATOR_PIXEL), CString(u"Y=940 Cr=512 Cb=64"));
    frame().m_Holder.m_CameraData.PixelFormat = PIXEL_FORMAT_RGB_24BIT;
    frame().ShowPixelInfo(CPoint(1920, 1080), packed(255, 128, 0));
    EXPECT_EQ(pane(ID_INDICATOR_PIXEL), CString(u"R=255 G=128 B=0"));
    // The point is valid here; the -1 alone empties both panes.
    frame().ShowPixelInfo(CPoint(1, 1), -1);
    EXPECT_EQ(pane(ID_INDICATOR_POSITION), CString());
    EXPECT_EQ(pane(ID_INDICATOR_PIXEL), CString());
}

// Moving over the view's border or scroll bars leaves the picture: the read-out empties.
TEST_F(View, MovingOverTheViewsFrameEmptiesTheReadOut) {
    frame().ShowPixelInfo(CPoint(3, 4), packed(940, 512, 64));
    ASSERT_EQ(pane(ID_INDICATOR_POSITION), CString(u"3 x 4"));
    CRect window;
    view().GetWindowRect(&window);
    // Non-client mouse messages carry screen coordinates, which GetWindowRect already gives.
    view().SendMessage(WM_NCMOUSEMOVE, 0, MAKELPARAM(window.right - 2, window.top + 2));
    EXPECT_EQ(pane(ID_INDICATOR_POSITION), CString());
    EXPECT_EQ(pane(ID_INDICATOR_PIXEL), CString());
}

// Opened from the keyboard, the context menu shows its zoom items at the view's corner; the
// choice reaches the view through the main window.
TEST_F(View, ContextMenuFromTheKeyboardZoomsTheView) {
    QStringList items;
    QPoint at;
    // The keys are sent from inside the hook, while the menu is up. Text and position are copied
    // out there for the checks that follow.
    velm::ui::set_modal_hook([&](HWND window) {
        auto* shown = velm::ui::widget_of(window)->findChild<QMenu*>();
        ASSERT_NE(shown, nullptr);
        for (QAction* action : shown->actions())
            items << action->text();
        at = shown->pos();
        // Down selects the first item, "Zoom in", and Return triggers it, taking the zoom from 1
        // to 2.
        QTest::keyClick(shown, Qt::Key_Down);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    // A position of (-1, -1) is how WM_CONTEXTMENU marks a keyboard request.
    view().SendMessage(WM_CONTEXTMENU, WPARAM(view().m_hWnd), MAKELPARAM(-1, -1));
    // The hook refers to this test's locals, so it is cleared before they go out of scope.
    velm::ui::set_modal_hook({});
    EXPECT_TRUE(pump_until([&] { return view().GetZoom() == 2.0; }, std::chrono::seconds(5)));
    EXPECT_EQ(items, QStringList({"Zoom &in", "Zoom &out", "Zoom 1:1", "Fit to window"}));
    CPoint corner(0, 0);
    view().ClientToScreen(&corner);
    EXPECT_EQ(at, QPoint(corner.x, corner.y));
}

} // namespace
} // namespace velm::viewer::testing

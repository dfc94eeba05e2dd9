// The hex-dump panel: what each cell shows, the view's selection kept on the cells the panel
// shows, and raw copies shorter than their geometry.
#include "viewer_fixture.h"

#include <cstring>

namespace velm::viewer::testing {
namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

class HexDump : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        boot({});
        start();
    }
    void TearDown() override {
        // The holder must not free a test's buffer.
        if (frame_ && frame().m_Holder.m_pRaw == exact_.data())
            frame().m_Holder.m_pRaw = nullptr;
        ViewerTest::TearDown();
    }
    CChildView& view() { return frame().m_wndView; }
    CHexDumpDlg& dump() { return view().m_HexDumpDlg; }

    // The geometry, and a raw copy of exactly these bytes (a heap block of that size, so that
    // the address sanitizer sees any read past it).
    void frame_of(DWORD format, WORD width, WORD height, std::vector<BYTE> bytes) {
        CFrameHolder& h = frame().m_Holder;
        h.SetRawBuffer(nullptr);
        h.m_CameraData.PixelFormat = format;
        h.m_CameraData.CameraStatus.Mode = CAMERA_MODE_PROGRESSIVE;
        h.m_CameraData.CameraStatus.Width = width;
        h.m_CameraData.CameraStatus.Height = height;
        exact_ = std::move(bytes);
        h.m_pRaw = exact_.empty() ? nullptr : exact_.data();
        h.m_nRawSize = DWORD(exact_.size());
        h.m_nRawLineBytes = CFrameHolder::RawLineBytes(format, width);
        CUpdateViewHint hint;
        view().OnUpdate(nullptr, 0, &hint);
    }
    // What the grid would draw in a cell: its kind's defaults, then the panel's callback.
    GV_ITEM cell(int row, int col) {
        GV_DISPINFO info{};
        info.item.row = row;
        info.item.col = col;
        info.item.nFormat = DT_CENTER | DT_SINGLELINE;
        info.item.crFgClr = RGB(1, 2, 3);
        info.item.crBkClr = RGB(4, 5, 6);
        info.item.lfFont.lfWeight = FW_NORMAL;
        EXPECT_TRUE(dump().GetCellInfo(&info));
        return info.item;
    }
    // A drag over the view; a click when `to` is `from`.
    void drag(CPoint from, CPoint to) {
        view().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        if (to != from)
            view().SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        view().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    }
    // The view's selection is the block of pixels the grid shows.
    void expect_selection_on_visible_cells() {
        const CCellRange cells = dump().Grid().GetVisibleNonFixedCellRange();
        ASSERT_TRUE(cells.IsValid());
        EXPECT_EQ(view().m_ptSelStart, CPoint(cells.GetMinCol() - 1, cells.GetMinRow() - 1));
        EXPECT_EQ(view().m_ptSelEnd, CPoint(cells.GetMaxCol() - 1, cells.GetMaxRow() - 1));
    }

    std::vector<BYTE> exact_;
};

// A 64-bit word of six 10-bit samples.
std::vector<BYTE> ten_bit_words(std::initializer_list<std::initializer_list<ULONGLONG>> groups) {
    std::vector<BYTE> out;
    for (const auto& samples : groups) {
        ULONGLONG word = 0;
        int i = 0;
        for (ULONGLONG s : samples)
            word |= s << (10 * i++);
        out.resize(out.size() + 8);
        memcpy(out.data() + out.size() - 8, &word, 8);
    }
    return out;
}

TEST_F(HexDump, CellsShowComponentsInTheirPixelsColours) {
    const ORVSDI_CSC& csc = frame().m_Holder.m_Csc;
    struct Case {
        DWORD format;
        std::vector<BYTE> raw; // a frame of 2 x 1 pixels; none before a frame
        int x;
        const char16_t* text;
        const char16_t* tip;
        COLORREF fg, bk;
    } cases[] = {
        {PIXEL_FORMAT_YCRCB_20BIT, {}, 0, u"Y     \nCr    \nCb    ", u"", kWhite, kBlack},
        {PIXEL_FORMAT_YCRCB_16BIT, {}, 1, u"Y   \nCr  \nCb  ", u"", kWhite, kBlack},
        {PIXEL_FORMAT_RGB_24BIT, {}, 0, u"R  \nG  \nB  ", u"", kWhite, kBlack},
        // Y0 Cb Y1 Cr in samples 0-3.
        {PIXEL_FORMAT_YCRCB_20BIT, ten_bit_words({{0x200, 0x040, 0x201, 0x3C0}}), 0,
         u"Y  200\nCr 3C0\nCb 040", u"Y : 200h = 512\nCr: 3C0h = 960\nCb: 040h = 64", kWhite,
         ORVSDI_YCrCb10ToRGB(0x200, 0x3C0, 0x040, &csc, nullptr)},
        {PIXEL_FORMAT_YCRCB_20BIT, ten_bit_words({{0x200, 0x040, 0x201, 0x3C0}}), 1,
         u"Y  201\nCr 3C0\nCb 040", u"Y : 201h = 513\nCr: 3C0h = 960\nCb: 040h = 64", kBlack,
         ORVSDI_YCrCb10ToRGB(0x201, 0x3C0, 0x040, &csc, nullptr)},
        {PIXEL_FORMAT_YCRCB_16BIT,
         {0x80, 0x10, 0x81, 0xF0},
         0,
         u"Y  80\nCr F0\nCb 10",
         u"Y : 80h = 128\nCr: F0h = 240\nCb: 10h = 16",
         kWhite,
         ORVSDI_YCrCb8ToRGB(0x80, 0xF0, 0x10, &csc, nullptr)},
        {PIXEL_FORMAT_YCRCB_16BIT,
         {0x80, 0x10, 0x81, 0xF0},
         1,
         u"Y  81\nCr F0\nCb 10",
         u"Y : 81h = 129\nCr: F0h = 240\nCb: 10h = 16",
         kBlack,
         ORVSDI_YCrCb8ToRGB(0x81, 0xF0, 0x10, &csc, nullptr)},
        // B G R: bright red is dark enough for white text, bright green is not.
        {PIXEL_FORMAT_RGB_24BIT,
         {0, 0, 255, 0, 255, 0},
         0,
         u"R FF\nG 00\nB 00",
         u"R: FFh = 255\nG: 00h = 0\nB: 00h = 0",
         kWhite,
         RGB(255, 0, 0)},
        {PIXEL_FORMAT_RGB_24BIT,
         {0, 0, 255, 0, 255, 0},
         1,
         u"R 00\nG FF\nB 00",
         u"R: 00h = 0\nG: FFh = 255\nB: 00h = 0",
         kBlack,
         RGB(0, 255, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "format " << c.format << " x " << c.x << " raw " << c.raw.size());
        frame_of(c.format, 2, 1, c.raw);
        const GV_ITEM item = cell(1, c.x + 1);
        EXPECT_EQ(item.strText, CString(c.text));
        EXPECT_EQ(item.strTipText, CString(c.tip));
        EXPECT_EQ(item.crFgClr, c.fg);
        EXPECT_EQ(item.crBkClr, c.bk);
        EXPECT_EQ(item.nFormat, UINT(DT_CENTER | DT_WORDBREAK)); // three lines
    }

    // The lookup table colours the background while it is enabled.
    CFrameHolder& h = frame().m_Holder;
    for (int i = 0; i < 256; ++i)
        h.m_Lut.Entries[i] = {BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), BYTE(i)};
    h.m_bLutEnabled = 1;
    frame_of(PIXEL_FORMAT_YCRCB_20BIT, 2, 1, ten_bit_words({{0x300, 0x040, 0x201, 0x3C0}}));
    EXPECT_EQ(cell(1, 1).crBkClr, ORVSDI_YCrCb10ToRGB(0x300, 0x3C0, 0x040, &csc, &h.m_Lut));
    EXPECT_NE(cell(1, 1).crBkClr, ORVSDI_YCrCb10ToRGB(0x300, 0x3C0, 0x040, &csc, nullptr));
}

TEST_F(HexDump, HeadersNumberPixelsFromOne) {
    frame_of(PIXEL_FORMAT_RGB_24BIT, 2, 1, {1, 2, 3, 4, 5, 6});
    const GV_ITEM column = cell(0, 2), row = cell(1, 0), corner = cell(0, 0);
    EXPECT_EQ(column.strText, CString(u"2"));
    EXPECT_EQ(row.strText, CString(u"1"));
    for (const GV_ITEM& header : {column, row}) {
        EXPECT_EQ(header.lfFont.lfWeight, FW_BOLD);
        EXPECT_TRUE(header.strTipText.IsEmpty());
    }
    EXPECT_TRUE(corner.strText.IsEmpty());
    EXPECT_EQ(corner.lfFont.lfWeight, FW_NORMAL);
    // Pixel (0, 0) is cell (1, 1): B G R 1 2 3.
    EXPECT_EQ(cell(1, 1).strText, CString(u"R 03\nG 02\nB 01"));
}

// Width 9 is three whole groups: the last pixel's Cr would be in a fourth group past the line's
// end. The copy ends 8 bytes into the second line.
TEST_F(HexDump, BytesOutsideTheLineOrTheCopyShowBlank) {
    const std::vector<BYTE> line =
        ten_bit_words({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18}});
    std::vector<BYTE> raw = line;
    raw.insert(raw.end(), line.begin(), line.begin() + 8);
    frame_of(PIXEL_FORMAT_YCRCB_20BIT, 9, 2, raw);
    const CString blank(u"Y     \nCr    \nCb    ");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x) {
            // Row 0: all but x = 8. Row 1: the first group, less x = 2, whose Cr is in the next.
            const bool shown = y == 0 ? x < 8 : x < 2;
            EXPECT_EQ(cell(y + 1, x + 1).strText != blank, shown) << x << ", " << y;
        }
    EXPECT_EQ(cell(1, 5).strText, CString(u"Y  009\nCr 00C\nCb 00A")); // x = 4: odd group, e = 1

    // The whole grid drawn over the short copy.
    command(ID_VIEW_HEX_DUMP);
    ASSERT_TRUE(dump().IsWindowVisible());
    dump().Grid().RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

TEST_F(HexDump, TheViewFramesTheCellsThePanelShows) {
    frame_of(PIXEL_FORMAT_RGB_24BIT, 64, 48, std::vector<BYTE>(64 * 48 * 3, 0x40));
    // Dragged from bottom-right to top-left: the panel opens at the top-left pixel.
    drag(CPoint(20, 12), CPoint(10, 5));
    ASSERT_TRUE(dump().m_hWnd && dump().IsWindowVisible());
    EXPECT_EQ(dump().Grid().GetTopleftNonFixedCell(), CCellID(6, 11));
    EXPECT_EQ(view().m_ptSelStart, CPoint(10, 5));
    expect_selection_on_visible_cells();

    CRect rect;
    dump().GetWindowRect(&rect);
    const CPoint before = view().m_ptSelEnd;
    dump().MoveWindow(rect.left, rect.top, rect.Width() / 2, rect.Height() / 2);
    EXPECT_NE(view().m_ptSelEnd, before);
    EXPECT_EQ(view().m_ptSelStart, CPoint(10, 5));
    expect_selection_on_visible_cells();

    // A scroll of the grid moves the frame too.
    dump().Grid().SendMessage(WM_VSCROLL, SB_LINEDOWN);
    dump().Grid().SendMessage(WM_VSCROLL, SB_ENDSCROLL);
    EXPECT_EQ(view().m_ptSelStart, CPoint(10, 6));
    expect_selection_on_visible_cells();

    dump().SendMessage(WM_CLOSE); // posts the cancel command
    EXPECT_TRUE(pump_until([&] { return !dump().IsWindowVisible(); }));
    EXPECT_EQ(view().m_ptSelStart, CPoint(-1, -1));
    EXPECT_EQ(view().m_ptSelEnd, CPoint(-1, -1));

    // A click without a drag hides the panel again.
    command(ID_VIEW_HEX_DUMP);
    ASSERT_TRUE(dump().IsWindowVisible());
    drag(CPoint(3, 3), CPoint(3, 3));
    EXPECT_FALSE(dump().IsWindowVisible());
}

} // namespace
} // namespace velm::viewer::testing

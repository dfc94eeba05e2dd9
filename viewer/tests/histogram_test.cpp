// The histogram window: the logarithmic count axis, the channels of each output format, frames
// that give no bars or cannot be decoded, the layout and the window's place.
#include "viewer_fixture.h"

#include "panels/histogram/graph_view.h"

#include "velm/ui/surface.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace velm::viewer::testing {
namespace {

// Levels 0 .. 254 with one bin holding `count`; bin 0 and the last entry are never shown.
void set_counts(CHistoGraph& graph, int bin, int count) {
    std::vector<Ipp32s> levels(255), counts(255);
    for (int k = 0; k < 255; ++k)
        levels[size_t(k)] = k;
    counts[0] = 99999999;
    counts[254] = 99999999;
    counts[size_t(bin)] = count;
    graph.SetHistogram(levels, counts, u"R ");
}

TEST(HistoGraph, CountsGoOntoADecadeAxisThatShrinksBelowSixtyPercent) {
    struct Case {
        std::vector<int> peaks; // one frame each
        int top;
    } cases[] = {
        {{50000}, 500},                    // 4 decades + 5 tenths -> 450, up to the next 100
        {{50000, 900}, 300},               // 290 is below 60 % of 500
        {{50000, 1000}, 500},              // 310 is not
        {{50000, 90000}, 500}, {{9}, 100}, // 90: the next 20 above
        {{10}, 200},           {{0}, 0},
    };
    for (const Case& c : cases) {
        CHistoGraph graph(0);
        for (int peak : c.peaks)
            set_counts(graph, 7, peak);
        EXPECT_EQ(graph.GetYMax(), c.top) << c.peaks.size() << " " << c.peaks.back();
    }

    CHistoGraph graph(0);
    std::vector<Ipp32s> levels(255), counts(255);
    counts[0] = 5000;
    counts[1] = 10;
    counts[2] = 100;
    counts[3] = 1000;
    counts[4] = 99;
    graph.SetHistogram(levels, counts, u"R ");
    EXPECT_EQ(std::vector<Ipp32s>(graph.Counts().begin(), graph.Counts().begin() + 5),
              std::vector<Ipp32s>({5000, 110, 210, 310, 199}));
}

TEST(HistoGraph, TheDecadeAxisIsLabelledInPowersOfTen) {
    CHistoGraph graph(0);
    set_counts(graph, 7, 50000);
    const CRect plot(59, 12, 359, 512); // 500 pixels: one per unit
    graph.Calibrate(plot);
    std::vector<int> at;
    std::vector<CString> labels;
    for (const CHistoGraph::Tick& tick : graph.YTicks(plot)) {
        at.push_back(tick.nPos);
        labels.push_back(tick.strLabel);
    }
    EXPECT_EQ(at, std::vector<int>({512, 412, 312, 212, 112, 12}));
    EXPECT_EQ(labels, std::vector<CString>({u"1", u"10", u"100", u"1000", u"10000", u"100000"}));
}

class Histogram : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        boot({});
        start();
    }
    CChildView& view() { return frame().m_wndView; }
    CHistoGraph& graph(int i) { return *view().HistogramView()->Graph(i); }

    void open() {
        command(ID_VIEW_HISTOGRAM);
        ASSERT_NE(view().HistogramView(), nullptr);
        ASSERT_TRUE(view().m_pHistoFrame->IsWindowVisible());
    }
    // A raw frame of the geometry that repeats `pattern`, as the decoder reads it.
    void raw_frame(DWORD format, WORD width, WORD height, const std::vector<BYTE>& pattern) {
        CFrameHolder& h = frame().m_Holder;
        h.SetRawBuffer(nullptr);
        h.m_CameraData.PixelFormat = format;
        h.m_CameraData.TransferMode = TRANSFER_FRAMES;
        h.m_CameraData.CameraStatus.Mode = CAMERA_MODE_PROGRESSIVE;
        h.m_CameraData.CameraStatus.Width = width;
        h.m_CameraData.CameraStatus.Height = height;
        ASSERT_TRUE(h.AllocateRaw(DWORD(CFrameHolder::DecodeInputBytes(h.m_CameraData))));
        for (DWORD i = 0; i < h.m_nRawSize; ++i)
            h.m_pRaw[i] = pattern[i % pattern.size()];
    }
    // The main window's new-frame update of the view.
    void new_frame() {
        CImageReadyHint hint(&frame().m_Holder);
        view().OnUpdate(nullptr, 0, &hint);
    }
    // Pixels of the bar colour on the graph's screen.
    int bar_pixels(int i) {
        CHistoGraph& g = graph(i);
        g.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        auto surface = velm::ui::surface_of(g.m_hWnd);
        std::lock_guard lock(surface->mutex());
        const QImage& image = surface->image();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
        return n;
    }
    CRect plot(int i) {
        CRect client;
        graph(i).GetClientRect(&client);
        return CGraphWnd::PlotRect(client);
    }
};

// A 10-bit line of six pixels: pairs (Y0 100, Cb 200, Y1 300, Cr 400) in two words.
std::vector<BYTE> ten_bit_line() {
    std::vector<BYTE> out(16);
    const ULONGLONG words[] = {
        100 | 200ull << 10 | 300ull << 20 | 400ull << 30 | 100ull << 40 | 200ull << 50,
        300 | 400ull << 10 | 100ull << 20 | 200ull << 30 | 300ull << 40 | 400ull << 50};
    memcpy(out.data(), words, 16);
    return out;
}

TEST_F(Histogram, EachFormatCountsItsChannelsUnderTheirNames) {
    open();
    const char16_t* const created[] = {u"Histogram - R ", u"Histogram - G ", u"Histogram - B "};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(graph(i).GetTitle(), CString(created[i]));
        EXPECT_FALSE(graph(i).HasData());
    }
    struct Case {
        DWORD format;
        WORD width;
        std::vector<BYTE> pattern;
        const char16_t* names[3];
        int bins[3];  // a level each graph counts
        int second_y; // the other luma sample of a pair, counted with the first
        size_t levels;
    } cases[] = {
        {PIXEL_FORMAT_RGB_24BIT, 4, {10, 20, 30}, {u"R ", u"G ", u"B "}, {30, 20, 10}, -1, 255},
        {PIXEL_FORMAT_YCRCB_16BIT,
         4,
         {10, 20, 30, 40},
         {u"Y ", u"Cb", u"Cr"},
         {10, 20, 40},
         30,
         255},
        {PIXEL_FORMAT_YCRCB_20BIT,
         6,
         ten_bit_line(),
         {u"Y ", u"Cb", u"Cr"},
         {100, 200, 400},
         300,
         1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        raw_frame(c.format, c.width, 2, c.pattern);
        new_frame();
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(graph(i).HasData());
            EXPECT_EQ(graph(i).GetTitle(), CString(std::u16string(u"Histogram - ") + c.names[i]));
            const std::vector<Ipp32s>& counts = graph(i).Counts();
            ASSERT_EQ(counts.size(), c.levels);
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(counts[size_t(c.bins[j])] > 0, i == j) << i << " " << j;
        }
        if (c.second_y >= 0) {
            EXPECT_EQ(graph(0).Counts()[size_t(c.second_y)], graph(0).Counts()[size_t(c.bins[0])]);
        }
    }
}

// Level 255 is not counted: nothing to show, and no ticks or bars on an axis of no height.
TEST_F(Histogram, AUniformFrameAtTheTopLevelShowsNoBars) {
    open();
    raw_frame(PIXEL_FORMAT_RGB_24BIT, 16, 8, {100});
    new_frame();
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(bar_pixels(i), 0) << i;

    raw_frame(PIXEL_FORMAT_RGB_24BIT, 16, 8, {255});
    new_frame();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(graph(i).HasData());
        EXPECT_EQ(bar_pixels(i), 0) << i;
        EXPECT_EQ(graph(i).GetYMax(), 0);
        EXPECT_TRUE(graph(i).YTicks(plot(i)).empty());
        EXPECT_TRUE(std::isfinite(graph(i).GetYOffset()));
        EXPECT_FALSE(graph(i).XTicks(plot(i)).empty());
    }
}

TEST_F(Histogram, NoDataBeforeAFrameAndAfterAClearingHint) {
    open();
    raw_frame(PIXEL_FORMAT_RGB_24BIT, 4, 2, {10, 20, 30});
    new_frame();
    ASSERT_TRUE(graph(0).HasData());
    view().HistogramView()->OnUpdate(nullptr, 0, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(graph(i).HasData());
        EXPECT_EQ(graph(i).GetYMax(), INT_MIN); // the ranges start over
        EXPECT_EQ(bar_pixels(i), 0);
    }
}

// A copy shorter than Height lines is not decoded: the graphs keep the last frame's counts.
TEST_F(Histogram, AShortRawCopyKeepsTheLastState) {
    open();
    raw_frame(PIXEL_FORMAT_RGB_24BIT, 4, 2, {10, 20, 30});
    new_frame();
    const std::vector<Ipp32s> counts = graph(0).Counts();
    raw_frame(PIXEL_FORMAT_RGB_24BIT, 4, 2, {50, 60, 70});
    frame().m_Holder.m_nRawSize -= 1;
    new_frame();
    EXPECT_EQ(graph(0).Counts(), counts);
    EXPECT_TRUE(graph(0).HasData());
}

TEST_F(Histogram, GraphsStayThreeHundredPixelsWideAndScrollBelowThat) {
    open();
    CMiniFrameWnd& window = *view().m_pHistoFrame;
    CGraphView& graphs = *view().HistogramView();
    auto graph_size = [&] {
        CRect rect;
        graph(0).GetWindowRect(&rect);
        return rect.Size();
    };
    window.MoveWindow(0, 0, 250, 600);
    EXPECT_EQ(graph_size(), CSize(300, 225));
    EXPECT_TRUE(graphs.GetStyle() & WS_HSCROLL);

    window.MoveWindow(0, 0, 600, 1500);
    CRect client;
    graphs.GetClientRect(&client);
    EXPECT_GT(client.Width(), 300);
    EXPECT_EQ(graph_size(), CSize(client.Width(), int(client.Width() / 1.3333333333333)));
    EXPECT_FALSE(graphs.GetStyle() & WS_HSCROLL);
}

// At first start the graphs show whole across, wide enough for their axis labels, and at least
// one of them whole from top to bottom.
TEST_F(Histogram, FirstStartShowsWholeGraphsOfAReadableWidth) {
    open();
    CGraphView& graphs = *view().HistogramView();
    CRect client;
    graphs.GetClientRect(&client);
    EXPECT_FALSE(graphs.GetStyle() & WS_HSCROLL);
    EXPECT_GE(client.Width(), 400);
    CRect shown;
    graph(0).GetWindowRect(&shown);
    EXPECT_EQ(shown.Width(), client.Width());
    EXPECT_GE(client.Height(), shown.Height());
}

TEST_F(Histogram, ClosingKeepsThePlaceForTheNextWindow) {
    open();
    view().m_pHistoFrame->MoveWindow(30, 40, 260, 520);
    view().m_pHistoFrame->SendMessage(WM_CLOSE);
    EXPECT_EQ(view().m_pHistoFrame, nullptr);
    const CRect saved(int(app_->GetProfileInt(kHistoFrameSection, u"left", -1)),
                      int(app_->GetProfileInt(kHistoFrameSection, u"top", -1)),
                      int(app_->GetProfileInt(kHistoFrameSection, u"right", -1)),
                      int(app_->GetProfileInt(kHistoFrameSection, u"bottom", -1)));
    EXPECT_EQ(saved, CRect(30, 40, 290, 560));

    open();
    CRect rect;
    view().m_pHistoFrame->GetWindowRect(&rect);
    EXPECT_EQ(rect, CRect(30, 40, 290, 560));
}

} // namespace
} // namespace velm::viewer::testing

// The display overlay of the live view: off unless the profile turns it on, its profile values,
// its bitmap, and its steps on the view's timer.
#include "viewer_fixture.h"

#include <fstream>
#include <string>

namespace velm::viewer::testing {
namespace {

class Overlay : public ViewerTest {
protected:
    // A value of the profile section "Overlay", written before the program starts.
    void profile(const WCHAR* name, int value) { app().WriteProfileInt(kSection, name, value); }
    void profile(const WCHAR* name, const std::u16string& value) {
        app().WriteProfileString(kSection, name, value.c_str());
    }
    // Starts the program with the application object that wrote the profile.
    void start_with_profile() {
        ASSERT_TRUE(app_->InitInstance());
        frame_ = static_cast<CMainFrame*>(app_->m_pMainWnd);
        ASSERT_NE(frame_, nullptr);
    }
    TalOverlayImage* overlay() { return frame().m_wndView.GetOverlay(); }

private:
    static constexpr const WCHAR* kSection = u"Overlay";
    CVelmoraApp& app() {
        if (!app_) {
            app_ = std::make_unique<CVelmoraApp>();
            app_->SetRegistryKey(u"Bramel");
        }
        return *app_;
    }
};

// A 24-bit bottom-up BMP file of width x height grey pixels.
void write_bmp(const std::filesystem::path& path, int width, int height) {
    const int stride = (width * 3 + 3) & ~3;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    const DWORD offset = 14 + sizeof(info);
    const DWORD file_header[3] = {offset + DWORD(stride * height), 0, offset};
    std::string bytes("BM");
    bytes.append(reinterpret_cast<const char*>(file_header), sizeof(file_header));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    bytes.append(size_t(stride) * height, char(0x80));
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(Overlay, NoneWhileTheProfileLeavesItOff) {
    boot({});
    start();
    EXPECT_EQ(overlay(), nullptr);
}

// Image and strings show by default once the overlay is on; a missing bitmap draws nothing.
TEST_F(Overlay, ReadsItsProfileAndMovesOnTheViewTimerAfterThePaint) {
    boot({{}});
    write_bmp(home_.path() / "logo.bmp", 16, 8);
    profile(u"IsEnable", 1);
    profile(u"ImagePath", (home_.path() / "logo.bmp").u16string());
    profile(u"StringValue2", u"second line, the wider one");
    profile(u"StringTransp", 200);
    start_with_profile();
    TalOverlayImage* o = overlay();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->m_bImageEnable);
    EXPECT_TRUE(o->m_bStringEnable);
    EXPECT_EQ(o->m_sizeImage, CSize(16, 8));
    EXPECT_EQ(o->m_nImageAlpha, 64);
    EXPECT_EQ(o->m_nTextAlpha, 200);
    EXPECT_EQ(o->m_strValue, CString(u"Welcome to Bramel!"));
    EXPECT_GT(o->m_nTextWidth, 0);
    EXPECT_GT(o->m_nLine1Height, 0);
    EXPECT_GT(o->m_nLine2Height, 0);

    // The first paint gives it the visible part of the view and starts its timer.
    poll(); // the board's geometry sizes the view
    frame().m_wndView.Invalidate();
    frame().m_wndView.UpdateWindow();
    ASSERT_TRUE(pump_until([&] { return !o->GetBounds().IsRectEmpty(); }));
    ASSERT_TRUE(pump_until([&] { return o->m_ptImage != CPoint(100, 100); }));
}

TEST_F(Overlay, WithoutItsBitmapTheImageHasNoSize) {
    boot({});
    profile(u"IsEnable", 1);
    profile(u"ImagePath", (home_.path() / "missing.bmp").u16string());
    profile(u"IsStringEnable", 0);
    start_with_profile();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_FALSE(overlay()->m_bStringEnable);
    EXPECT_EQ(overlay()->m_hBitmap, nullptr);
    EXPECT_EQ(overlay()->m_sizeImage, CSize(0, 0));
}

// A step that would leave the bounds turns the step around instead of moving.
TEST_F(Overlay, StepBouncesOffTheBounds) {
    boot({});
    profile(u"IsEnable", 1);
    start_with_profile();
    TalOverlayImage& o = *overlay();
    o.m_sizeImage = CSize(16, 8);
    o.m_nTextWidth = 30;
    o.m_nLine1Height = o.m_nLine2Height = 5;
    o.m_ptText = CPoint(12, 12);
    o.SetBounds(CRect(10, 10, 120, 110));
    const CPoint image[] = {{102, 101}, {104, 102}, {104, 102}, {102, 101}};
    const CPoint text[] = {{10, 11}, {10, 10}, {12, 10}, {14, 11}};
    for (int i = 0; i < 4; ++i) {
        o.Step();
        EXPECT_EQ(o.m_ptImage, image[i]) << i;
        EXPECT_EQ(o.m_ptText, text[i]) << i;
    }
}

} // namespace
} // namespace velm::viewer::testing

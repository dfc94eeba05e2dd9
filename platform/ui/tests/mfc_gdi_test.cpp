// The DC and GDI-object classes: selection hands back the previous object, objects free their
// handles, a memory DC draws into a bitmap another DC copies from.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A memory DC on a top-down XRGB DIB section whose pixels the test reads.
struct Canvas {
    CDC dc;
    HBITMAP bitmap = nullptr;
    uint32_t* bits = nullptr;
    Canvas(int w, int h) {
        dc.CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits),
                                  nullptr, 0);
        dc.SelectObject(bitmap);
    }
    ~Canvas() {
        dc.DeleteDC();
        DeleteObject(bitmap);
    }
    uint32_t at(int x, int y, int w) const { return bits[y * w + x] & 0xFFFFFF; }
};

TEST(MfcGdi, SelectionReturnsThePreviousObjectAndObjectsFreeTheirHandles) {
    Canvas canvas(8, 8);
    CBrush red(RGB(255, 0, 0));
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    CBrush* old_brush = canvas.dc.SelectObject(&red);
    ASSERT_NE(old_brush, nullptr);
    CPen* old_pen = canvas.dc.SelectObject(&blue);
    ASSERT_NE(old_pen, nullptr);
    EXPECT_EQ(canvas.dc.SelectObject(old_brush)->m_hObject, red.m_hObject);
    EXPECT_EQ(canvas.dc.SelectObject(old_pen)->m_hObject, blue.m_hObject);

    HGDIOBJ handle = nullptr;
    {
        CBrush scoped(RGB(1, 2, 3));
        handle = scoped.m_hObject;
        EXPECT_EQ(GetObjectType(handle), DWORD(OBJ_BRUSH));
    }
    EXPECT_EQ(GetObjectType(handle), 0u); // freed with its object
    AfxDeleteTempMaps();
}

TEST(MfcGdi, MemoryDcDrawsAndBlitsThroughTheClasses) {
    Canvas source(8, 8), target(8, 8);
    source.dc.FillSolidRect(0, 0, 8, 8, RGB(0, 0, 0));
    source.dc.FillSolidRect(2, 2, 3, 3, RGB(10, 20, 30));
    target.dc.FillSolidRect(CRect(0, 0, 8, 8), RGB(255, 255, 255));
    EXPECT_TRUE(target.dc.BitBlt(1, 0, 8, 8, &source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(target.at(3, 2, 8), 0x0A141Eu); // XRGB of RGB(10, 20, 30), one pixel right
    EXPECT_EQ(target.at(0, 0, 8), 0xFFFFFFu);
    EXPECT_EQ(target.at(1, 0, 8), 0u);

    CPoint old = target.dc.SetViewportOrg(-2, -2);
    EXPECT_EQ(old, CPoint(0, 0));
    target.dc.FillSolidRect(2, 2, 1, 1, RGB(1, 1, 1)); // lands at the origin
    EXPECT_EQ(target.at(0, 0, 8), 0x010101u);
    EXPECT_EQ(target.dc.SetViewportOrg(0, 0), CPoint(-2, -2));
}

} // namespace

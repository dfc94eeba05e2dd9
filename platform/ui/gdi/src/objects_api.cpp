// Creating, selecting and deleting GDI objects.
#include "dib.h"
#include "objects.h"

#include <QPainter>

using namespace velm;
using namespace velm::ui::gdi;

// The DC passed in is ignored. The new one draws on the shared 1 x 1 stock bitmap until another
// bitmap is selected.
HDC WINAPI CreateCompatibleDC(HDC) {
    return static_cast<HDC>(win32::insert_handle(std::make_shared<DeviceContext>()));
}

BOOL WINAPI DeleteDC(HDC hdc) {
    // Makes sure the handle names a DC, so that a pen or bitmap handle passed by mistake is not
    // removed.
    if (!lookup<DeviceContext>(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return win32::remove_handle(hdc);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC, int cx, int cy) {
    // Widening to 64 bits comes before the multiplication: 40000 x 40000 x 4 is 6.4 billion bytes,
    // which would overflow an int and slip past the limit.
    if (cx <= 0 || cy <= 0 || int64_t(cx) * cy * 4 > kMaxDibBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBITMAP>(insert_object(std::make_shared<Bitmap>(cx, cy)));
}

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT, void** ppvBits, HANDLE, DWORD) {
    auto layout = dib_layout(pbmi);
    // Bitmap stores 4 bytes per pixel, so other depths are refused.
    if (!layout || layout->bits != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bitmap = std::make_shared<Bitmap>(layout->width, layout->height, layout->bottom_up);
    // The address must be read before the bitmap is moved into the table. The pixels belong to the
    // bitmap, so it holds only while the bitmap lives.
    if (ppvBits)
        *ppvBits = bitmap->memory.data();
    return static_cast<HBITMAP>(insert_object(std::move(bitmap)));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    return static_cast<HBRUSH>(insert_object(std::make_shared<Brush>(QBrush(colour_of(color)))));
}

HGDIOBJ WINAPI GetStockObject(int i) {
    // NULL_BRUSH is the one index served; any other gives null.
    return i == NULL_BRUSH ? null_brush()->handle : nullptr;
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    // Negative widths become 0, Qt's one-pixel cosmetic pen. Styles not listed below are drawn
    // solid.
    QPen pen(colour_of(color), std::max(cWidth, 0));
    pen.setStyle(iStyle == PS_NULL   ? Qt::NoPen
                 : iStyle == PS_DASH ? Qt::DashLine
                 : iStyle == PS_DOT  ? Qt::DotLine
                                     : Qt::SolidLine);
    // Qt's default square cap would lengthen wide lines by half their width at each end.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return static_cast<HPEN>(insert_object(std::make_shared<Pen>(pen)));
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    auto dc = lookup<DeviceContext>(hdc);
    auto object = lookup<GdiObject>(h);
    if (!dc || !object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Held through the whole swap, since select() changes the DC's fields and does not lock.
    std::lock_guard guard(dc->lock);
    auto handle_of = [](const std::shared_ptr<GdiObject>& old) -> HGDIOBJ {
        return old ? old->handle : nullptr;
    };
    // A bitmap goes only into a memory DC, and a non-stock one into a single DC at a time;
    // reselecting it where it already is remains allowed. Such a refusal returns HGDI_ERROR,
    // unlike the null for a bad handle.
    if (auto bitmap = std::dynamic_pointer_cast<Bitmap>(object)) {
        if (!dc->is_memory() || (!bitmap->stock && bitmap->selections > 0 && dc->bitmap != bitmap))
            return HGDI_ERROR;
        return handle_of(dc->select(bitmap));
    }
    // The caller gets the replaced object's handle, which it can select again later to restore the
    // DC.
    if (auto pen = std::dynamic_pointer_cast<Pen>(object))
        return handle_of(dc->select(pen));
    if (auto brush = std::dynamic_pointer_cast<Brush>(object))
        return handle_of(dc->select(brush));
    if (auto font = std::dynamic_pointer_cast<Font>(object))
        return handle_of(dc->select(font));
    return nullptr;
}

// An object still selected into a DC is refused. Deleting a stock object reports success but
// leaves it in the table.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    auto object = lookup<GdiObject>(ho);
    if (!object || object->selections > 0)
        return FALSE;
    return object->stock || win32::remove_handle(ho);
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
    if (auto object = lookup<GdiObject>(h))
        return object->type();
    // A DeviceContext is not a GdiObject, so it takes a second lookup.
    if (auto dc = lookup<DeviceContext>(h))
        return dc->is_memory() ? OBJ_MEMDC : OBJ_DC;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

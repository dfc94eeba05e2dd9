// STATIC: text and bitmaps. Each paint asks the parent for its colours (WM_CTLCOLORSTATIC) and
// draws with the brush and text colour it answers; a brush without a fill leaves what is below.
#include "control_host.h"
#include "controls.h"

#include "../../gdi/src/objects.h"
#include "../sys_colors.h"
#include "velm/ui/surface.h"

#include <QPainter>

namespace velm::ui {
namespace {

DWORD type_of(DWORD style) {
    return style & SS_TYPEMASK;
}

class StaticWidget : public QWidget {
public:
    explicit StaticWidget(HWND hwnd) : hwnd_(hwnd) {}

    HBITMAP bitmap = nullptr;
    bool owns_bitmap = false; // loaded from the window text at creation

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        HDC hdc = create_painter_dc(&painter);
        auto answer = SendMessageW(GetParent(hwnd_), WM_CTLCOLORSTATIC,
                                   reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd_));
        auto dc = gdi::lookup<gdi::DeviceContext>(hdc);
        COLORREF text = dc ? dc->text_colour : 0;
        release_painter_dc(hdc);
        if (auto brush = brush_of(reinterpret_cast<HBRUSH>(answer)))
            painter.fillRect(rect(), *brush);
        DWORD style = DWORD(GetWindowLongPtrW(hwnd_, GWL_STYLE));
        if (type_of(style) == SS_BITMAP)
            draw_bitmap(painter, style);
        else
            draw_text(painter, style, IsWindowEnabled(hwnd_) ? text : GetSysColor(COLOR_GRAYTEXT));
    }

private:
    void draw_bitmap(QPainter& painter, DWORD style) {
        auto object = gdi::lookup<gdi::Bitmap>(bitmap);
        if (!object)
            return;
        QImage image = object->bottom_up ? object->image.mirrored() : object->image;
        QPoint at = (style & SS_CENTERIMAGE) ? rect().center() - image.rect().center() : QPoint();
        painter.drawImage(at, image);
    }

    void draw_text(QPainter& painter, DWORD style, COLORREF colour) {
        WCHAR buffer[1024];
        GetWindowTextW(hwnd_, buffer, 1024);
        int flags = type_of(style) == SS_CENTER  ? Qt::AlignHCenter
                    : type_of(style) == SS_RIGHT ? Qt::AlignRight
                                                 : Qt::AlignLeft;
        flags |= (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
        if (type_of(style) != SS_LEFTNOWORDWRAP)
            flags |= Qt::TextWordWrap;
        flags |= (style & SS_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
        painter.setPen(gdi::colour_of(colour));
        painter.setFont(font());
        painter.drawText(rect(), flags, QString::fromUtf16(buffer));
    }

    HWND hwnd_;
};

QWidget* make_static(HWND hwnd, const CREATESTRUCTW&) {
    return new StaticWidget(hwnd);
}

// The control takes the bitmap's size, as the control does on Windows.
HBITMAP set_bitmap(HWND hwnd, StaticWidget& widget, HBITMAP bitmap, bool owned) {
    HBITMAP old = widget.bitmap;
    if (widget.owns_bitmap && old) {
        DeleteObject(old);
        old = nullptr;
    }
    widget.bitmap = bitmap;
    widget.owns_bitmap = owned;
    if (auto object = gdi::lookup<gdi::Bitmap>(bitmap);
        object && !(GetWindowLongPtrW(hwnd, GWL_STYLE) & SS_CENTERIMAGE))
        SetWindowPos(hwnd, nullptr, 0, 0, object->image.width(), object->image.height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    widget.update();
    return old;
}

// SS_BITMAP: the window text names the bitmap resource.
void load_bitmap(HWND hwnd, StaticWidget& widget, const CREATESTRUCTW& cs) {
    if (type_of(DWORD(cs.style)) != SS_BITMAP || !cs.lpszName ||
        (!IS_INTRESOURCE(cs.lpszName) && !*cs.lpszName))
        return;
    if (auto* loaded = static_cast<HBITMAP>(
            LoadImageW(cs.hInstance, cs.lpszName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)))
        set_bitmap(hwnd, widget, loaded, true);
}

LRESULT CALLBACK static_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_NCDESTROY)
        if (auto* widget = control_widget<StaticWidget>(hwnd); widget && widget->owns_bitmap)
            DeleteObject(widget->bitmap);
    LRESULT result = 0;
    if (control_lifecycle(hwnd, msg, wparam, lparam, make_static, &result))
        return result;
    auto* widget = control_widget<StaticWidget>(hwnd);
    if (!widget)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_CREATE:
        load_bitmap(hwnd, *widget, *reinterpret_cast<const CREATESTRUCTW*>(lparam));
        return 0;
    case WM_SETTEXT:
        widget->update();
        break;
    case WM_ENABLE:
        widget->update();
        return 0;
    case STM_SETIMAGE:
        if (wparam != IMAGE_BITMAP)
            return 0;
        return reinterpret_cast<LRESULT>(
            set_bitmap(hwnd, *widget, reinterpret_cast<HBITMAP>(lparam), false));
    case STM_GETIMAGE:
        return wparam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(widget->bitmap) : 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

} // namespace

const ControlClass kStaticClass{u"Static", static_proc};

} // namespace velm::ui

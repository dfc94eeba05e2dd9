// STATIC: text, bitmaps and icons. Each paint asks the parent for its colours (WM_CTLCOLORSTATIC)
// and draws with the brush, text colour and text background it answers; a brush without a fill
// leaves what is below.
// A subclass that paints the window itself (its own WM_PAINT) is shown instead.
#include "control_colours.h"
#include "control_host.h"
#include "controls.h"

#include "../../gdi/src/objects.h"
#include "../paint.h"
#include "../resources/icon.h"
#include "../window_widget.h"
#include "velm/ui/surface.h"

#include <QPainter>

namespace velm::ui {
namespace {

constexpr int kIconSize = 32;

LRESULT CALLBACK static_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

DWORD type_of(DWORD style) {
    return style & SS_TYPEMASK;
}

bool shows_image(DWORD style) {
    return type_of(style) == SS_BITMAP || type_of(style) == SS_ICON;
}

class StaticWidget : public QWidget {
public:
    explicit StaticWidget(HWND hwnd) : hwnd_(hwnd) {}

    HANDLE image = nullptr;
    UINT image_type = IMAGE_BITMAP;
    bool owns_image = false;    // loaded from the window text at creation
    bool class_painted = false; // the last WM_PAINT reached the class procedure

    // What the control shows: a bitmap as it is, an icon at icon size.
    QImage picture() const {
        if (image_type == IMAGE_ICON) {
            auto icon = icon_of(static_cast<HICON>(image));
            return icon ? icon->image.scaled(kIconSize, kIconSize) : QImage();
        }
        auto object = gdi::lookup<gdi::Bitmap>(static_cast<HBITMAP>(image));
        if (!object)
            return {};
        return object->bottom_up ? object->image.mirrored() : object->image;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (subclassed() && show_subclass_painting())
            return;
        QPainter painter(this);
        ControlColours colours = ask_control_colours(hwnd_, WM_CTLCOLORSTATIC, painter);
        colours.fill(painter, rect(), QRect());
        if (!IsWindowEnabled(hwnd_))
            colours.text = gdi::colour_of(GetSysColor(COLOR_GRAYTEXT));
        DWORD style = DWORD(GetWindowLongPtrW(hwnd_, GWL_STYLE));
        if (shows_image(style))
            draw_image(painter, style);
        else
            draw_text(painter, style, colours);
    }

private:
    bool subclassed() const {
        return GetWindowLongPtrW(hwnd_, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&static_proc);
    }

    // Runs a pending WM_PAINT through the subclass; when it painted the window without the class,
    // shows the window's surface and returns true.
    bool show_subclass_painting() {
        auto record = find_record(hwnd_);
        if (!record)
            return false;
        if (!record->invalid.isEmpty()) {
            class_painted = false;
            paint_window(*record);
        }
        if (class_painted)
            return false;
        auto* frame = dynamic_cast<WindowWidget*>(parentWidget());
        QPainter painter(this);
        std::lock_guard lock(record->surface->mutex());
        painter.drawImage(frame ? frame->client_offset() : QPoint(), record->surface->image());
        return true;
    }

    void draw_image(QPainter& painter, DWORD style) {
        QImage shown = picture();
        if (style & SS_CENTERIMAGE)
            painter.drawImage(rect().center() - shown.rect().center(), shown);
        else if (style & SS_REALSIZECONTROL)
            painter.drawImage(rect(), shown);
        else
            painter.drawImage(QPoint(), shown);
    }

    void draw_text(QPainter& painter, DWORD style, const ControlColours& colours) {
        WCHAR buffer[1024];
        GetWindowTextW(hwnd_, buffer, 1024);
        int flags = type_of(style) == SS_CENTER  ? Qt::AlignHCenter
                    : type_of(style) == SS_RIGHT ? Qt::AlignRight
                                                 : Qt::AlignLeft;
        flags |= (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
        if (type_of(style) != SS_LEFTNOWORDWRAP)
            flags |= Qt::TextWordWrap;
        flags |= (style & SS_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
        painter.setPen(colours.text);
        if (colours.opaque) { // the text's own cells
            painter.setBackgroundMode(Qt::OpaqueMode);
            painter.setBackground(colours.background);
        }
        painter.setFont(font());
        painter.drawText(rect(), flags, QString::fromUtf16(buffer));
    }

    HWND hwnd_;
};

QWidget* make_static(HWND hwnd, const CREATESTRUCTW&) {
    return new StaticWidget(hwnd);
}

void free_image(StaticWidget& widget) {
    if (!widget.owns_image || !widget.image)
        return;
    if (widget.image_type == IMAGE_ICON)
        DestroyIcon(static_cast<HICON>(widget.image));
    else
        DeleteObject(widget.image);
    widget.image = nullptr;
}

// The previous image of that type, null when the control made it (it is freed). The control
// takes the image's size, as the control does on Windows, unless it centres or stretches it.
HANDLE set_image(HWND hwnd, StaticWidget& widget, UINT type, HANDLE image, bool owned) {
    free_image(widget);
    HANDLE old = widget.image_type == type ? widget.image : nullptr;
    widget.image = image;
    widget.image_type = type;
    widget.owns_image = owned;
    QImage shown = widget.picture();
    if (!shown.isNull() &&
        !(GetWindowLongPtrW(hwnd, GWL_STYLE) & (SS_CENTERIMAGE | SS_REALSIZECONTROL)))
        SetWindowPos(hwnd, nullptr, 0, 0, shown.width(), shown.height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    widget.update();
    return old;
}

// SS_BITMAP and SS_ICON: the window text names the image resource.
// A dialog template names the image by ordinal as the text 0xFFFF followed by the number.
void load_image(HWND hwnd, StaticWidget& widget, const CREATESTRUCTW& cs) {
    DWORD type = type_of(DWORD(cs.style));
    LPCWSTR name = cs.lpszName;
    if (!shows_image(type) || !name || (!IS_INTRESOURCE(name) && !*name))
        return;
    if (!IS_INTRESOURCE(name) && name[0] == 0xFFFF)
        name = MAKEINTRESOURCEW(name[1]);
    if (type == SS_ICON) {
        if (HICON icon = LoadIconW(cs.hInstance, name))
            set_image(hwnd, widget, IMAGE_ICON, icon, true);
    } else if (HANDLE bitmap =
                   LoadImageW(cs.hInstance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)) {
        set_image(hwnd, widget, IMAGE_BITMAP, bitmap, true);
    }
}

LRESULT image_message(HWND hwnd, StaticWidget& widget, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case STM_SETICON:
        return reinterpret_cast<LRESULT>(
            set_image(hwnd, widget, IMAGE_ICON, reinterpret_cast<HANDLE>(wparam), false));
    case STM_GETICON:
        return widget.image_type == IMAGE_ICON ? reinterpret_cast<LRESULT>(widget.image) : 0;
    case STM_SETIMAGE:
        if (wparam != IMAGE_BITMAP && wparam != IMAGE_ICON)
            return 0;
        return reinterpret_cast<LRESULT>(
            set_image(hwnd, widget, UINT(wparam), reinterpret_cast<HANDLE>(lparam), false));
    default: // STM_GETIMAGE
        return widget.image_type == wparam ? reinterpret_cast<LRESULT>(widget.image) : 0;
    }
}

LRESULT CALLBACK static_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_NCDESTROY)
        if (auto* widget = control_widget<StaticWidget>(hwnd))
            free_image(*widget);
    LRESULT result = 0;
    if (control_lifecycle(hwnd, msg, wparam, lparam, make_static, &result))
        return result;
    auto* widget = control_widget<StaticWidget>(hwnd);
    if (!widget)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_CREATE:
        load_image(hwnd, *widget, *reinterpret_cast<const CREATESTRUCTW*>(lparam));
        return 0;
    case WM_PAINT:
        widget->class_painted = true;
        break;
    case WM_SETTEXT:
        widget->update();
        break;
    case WM_ENABLE:
        widget->update();
        return 0;
    case STM_SETICON:
    case STM_GETICON:
    case STM_SETIMAGE:
    case STM_GETIMAGE:
        return image_message(hwnd, *widget, msg, wparam, lparam);
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

} // namespace

const ControlClass kStaticClass{u"Static", static_proc};

} // namespace velm::ui

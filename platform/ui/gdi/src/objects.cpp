/*
 * Backs GDI handles with shared objects and runs drawing code on whatever a device context
 * targets. Objects enter the handle table through insert_object, which also records the handle in
 * the object; stock objects do so once, on first use, and are then shared. A DeviceContext starts
 * out with stock objects, and its select methods swap them while counting how many DCs hold each
 * non-stock one. Drawing goes to a lent painter, a window surface or the selected bitmap, in that
 * order. The DC's own lock is not taken here, so callers must hold it around selecting and
 * painting.
 */
#include "objects.h"

#include "velm/ui/surface.h"

#include <QPainter>

namespace velm::ui::gdi {

QColor colour_of(COLORREF colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// The fill is needed because QImage leaves new pixels uninitialised.
Bitmap::Bitmap(int width, int height)
    : image(width, height, QImage::Format_RGB32), bottom_up(false) {
    image.fill(Qt::black);
}

// The image wraps `memory` without copying, so drawing shows up at the caller's pixel address. The
// vector must therefore not be resized, nor the image be shared when painted on, as Qt would then
// detach it to a new buffer. Rows are packed at 4 bytes a pixel: 10 x 3 takes 120 bytes.
Bitmap::Bitmap(int width, int height, bool bottom_up)
    : memory(size_t(width) * 4 * size_t(height)),
      image(memory.data(), width, height, width * 4, QImage::Format_RGB32), bottom_up(bottom_up) {}

HGDIOBJ insert_object(std::shared_ptr<GdiObject> object) {
    GdiObject* raw = object.get();
    HGDIOBJ handle = win32::insert_handle(std::move(object));
    raw->handle = handle;
    return handle;
}

namespace {

template <class T, class... Args> std::shared_ptr<T> make_stock(Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    // Set before the object gets a handle, so no lookup can find it without the flag.
    object->stock = true;
    insert_object(object);
    return object;
}

} // namespace

std::shared_ptr<Pen> stock_pen() {
    // Width 0 is Qt's cosmetic pen, one pixel wide under any transform.
    static auto pen = make_stock<Pen>(QPen(Qt::black, 0));
    return pen;
}
std::shared_ptr<Brush> stock_brush() {
    static auto brush = make_stock<Brush>(QBrush(Qt::white));
    return brush;
}
std::shared_ptr<Brush> null_brush() {
    static auto brush = make_stock<Brush>(QBrush(Qt::NoBrush));
    return brush;
}
std::shared_ptr<Bitmap> stock_bitmap() {
    static auto bitmap = make_stock<Bitmap>(1, 1);
    return bitmap;
}

std::shared_ptr<Font> stock_font() {
    static auto font = [] {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(13);
        return make_stock<Font>(f, 0);
    }();
    return font;
}

DeviceContext::DeviceContext()
    : pen(stock_pen()), brush(stock_brush()), bitmap(stock_bitmap()), font(stock_font()) {}

DeviceContext::DeviceContext(std::shared_ptr<WindowSurface> surface) : DeviceContext() {
    // The delegated constructor has put in the stock bitmap. It is not counted, so a plain reset
    // is enough.
    bitmap.reset();
    surface_ = std::move(surface);
}

DeviceContext::DeviceContext(QPainter* painter) : DeviceContext() {
    bitmap.reset();
    lent_ = painter;
}

DeviceContext::~DeviceContext() {
    // Selecting empty pointers lowers the counts of the objects still held; otherwise DeleteObject
    // would go on refusing them after the DC is gone. The typed nulls pick the overload.
    select(std::shared_ptr<Bitmap>{});
    select(std::shared_ptr<Pen>{});
    select(std::shared_ptr<Brush>{});
    select(std::shared_ptr<Font>{});
}

namespace {

// Stock objects are not counted: any number of DCs may hold them.
template <class T>
std::shared_ptr<T> swap_selected(std::shared_ptr<T>& slot, std::shared_ptr<T> next) {
    // The new object is counted before the old one is released, so reselecting the same object
    // goes 1, 2, 1 and never touches 0.
    if (next && !next->stock)
        ++next->selections;
    auto old = std::exchange(slot, std::move(next));
    if (old && !old->stock)
        --old->selections;
    return old;
}

} // namespace

std::shared_ptr<Bitmap> DeviceContext::select(std::shared_ptr<Bitmap> next) {
    return swap_selected(bitmap, std::move(next));
}
std::shared_ptr<Pen> DeviceContext::select(std::shared_ptr<Pen> next) {
    return swap_selected(pen, std::move(next));
}
std::shared_ptr<Brush> DeviceContext::select(std::shared_ptr<Brush> next) {
    return swap_selected(brush, std::move(next));
}
std::shared_ptr<Font> DeviceContext::select(std::shared_ptr<Font> next) {
    return swap_selected(font, std::move(next));
}

void DeviceContext::paint(const std::function<void(QPainter&)>& draw, const QRect& changed) {
    if (lent_) {
        // The painter belongs to someone else, so the clip, pen and translation set while drawing
        // are undone afterwards.
        lent_->save();
        lent_->translate(viewport_origin);
        draw(*lent_);
        lent_->restore();
        return;
    }
    if (surface_) {
        {
            // The inner scope ends the painter and releases the surface's mutex before changed()
            // is called.
            std::lock_guard guard(surface_->mutex());
            if (surface_->image().isNull())
                return;
            QPainter painter(&surface_->image());
            painter.translate(viewport_origin);
            draw(painter);
        }
        surface_->changed(changed.translated(viewport_origin));
        return;
    }
    if (!bitmap)
        return;
    QPainter painter(&bitmap->image);
    // Maps y to height - y, so with height 10 the top row lands in row 9 of memory. It must
    // precede the translation, which then applies in the DC's top-down coordinates.
    if (bitmap->bottom_up)
        painter.setTransform(QTransform(1, 0, 0, -1, 0, bitmap->image.height()));
    painter.translate(viewport_origin);
    draw(painter);
}

// `use` runs under the surface's mutex for a window, so it must not paint on the same surface. A
// bottom-up bitmap is passed as a flipped copy.
bool DeviceContext::with_pixels(const std::function<void(const QImage&)>& use) {
    if (surface_) {
        std::lock_guard guard(surface_->mutex());
        use(surface_->image());
        return true;
    }
    if (!bitmap)
        return false;
    if (bitmap->bottom_up)
        use(bitmap->image.mirrored(false, true));
    else
        use(bitmap->image);
    return true;
}

} // namespace velm::ui::gdi

// GDI objects as handle-table entries, and the device context that draws with them.
#pragma once

#include "velm/win32/object.h"

#include "wingdi.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QPainter;

namespace velm::ui {
class WindowSurface;
}

namespace velm::ui::gdi {

class GdiObject : public win32::Object {
public:
    virtual DWORD type() const = 0;
    std::atomic<int> selections{0}; // DCs holding the object
    HGDIOBJ handle = nullptr;       // set once by insert_object
    bool stock = false;             // shared by every DC, never deleted
};

// Gives the object its handle; nullptr (last error set) when the table refuses it.
HGDIOBJ insert_object(std::shared_ptr<GdiObject> object);

class Bitmap final : public GdiObject {
public:
    // A bitmap that owns its pixels (XRGB, black).
    Bitmap(int width, int height);
    // A DIB section: the pixels stay at one address, handed to the caller.
    Bitmap(int width, int height, bool bottom_up);
    DWORD type() const override { return OBJ_BITMAP; }

    std::vector<uchar> memory; // a DIB section's pixels
    QImage image;              // in memory order: a bottom-up DIB section's last line first
    const bool bottom_up;      // drawing on it goes through a vertical flip
};

class Pen final : public GdiObject {
public:
    explicit Pen(QPen pen) : pen(std::move(pen)) {}
    DWORD type() const override { return OBJ_PEN; }
    const QPen pen;
};

class Font final : public GdiObject {
public:
    explicit Font(QFont font, int escapement) : font(std::move(font)), escapement(escapement) {}
    DWORD type() const override { return OBJ_FONT; }
    const QFont font;
    const int escapement; // tenths of a degree
};

class Brush final : public GdiObject {
public:
    explicit Brush(QBrush brush) : brush(std::move(brush)) {}
    DWORD type() const override { return OBJ_BRUSH; }
    const QBrush brush;
};

QColor colour_of(COLORREF colour);

// What a new DC holds: a black one-pixel pen, a white brush and (memory DCs) a 1 x 1 bitmap.
std::shared_ptr<Pen> stock_pen();
std::shared_ptr<Brush> stock_brush();
std::shared_ptr<Brush> null_brush(); // NULL_BRUSH: paints nothing
std::shared_ptr<Bitmap> stock_bitmap();
std::shared_ptr<Font> stock_font();

template <class T> std::shared_ptr<T> lookup(const void* handle) {
    return win32::lookup_handle_as<T>(const_cast<void*>(handle));
}

// What a DC draws on: a memory bitmap, a window's retained surface, or a painter lent by
// BeginPaint.
class DeviceContext final : public win32::Object {
public:
    // A memory DC.
    DeviceContext();
    // A DC on a window's surface.
    explicit DeviceContext(std::shared_ptr<WindowSurface> surface);
    // A DC on a lent painter.
    explicit DeviceContext(QPainter* painter);
    ~DeviceContext() override;

    bool is_memory() const { return !surface_ && !lent_; }

    // Runs `draw` with a painter set up for the DC (viewport origin, flip of a bottom-up
    // bitmap); `changed` is the device rectangle it touched, shown on a window afterwards.
    void paint(const std::function<void(QPainter&)>& draw, const QRect& changed);
    // Runs `use` with the DC's pixels, top line first: the selected bitmap's or the window's.
    // False for a DC on a lent painter.
    bool with_pixels(const std::function<void(const QImage&)>& use);

    // Swaps in a new object of its kind; returns the old one.
    std::shared_ptr<Bitmap> select(std::shared_ptr<Bitmap> bitmap);
    std::shared_ptr<Pen> select(std::shared_ptr<Pen> pen);
    std::shared_ptr<Brush> select(std::shared_ptr<Brush> brush);
    std::shared_ptr<Font> select(std::shared_ptr<Font> font);

    std::mutex lock; // guards the fields below
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Bitmap> bitmap; // memory DCs
    std::shared_ptr<Font> font;
    COLORREF text_colour = 0;
    COLORREF background_colour = 0xFFFFFF;
    int background_mode = OPAQUE;
    QPoint position;
    QPoint viewport_origin;
    int stretch_mode = BLACKONWHITE;

private:
    std::shared_ptr<WindowSurface> surface_;
    QPainter* lent_ = nullptr;
};

} // namespace velm::ui::gdi

// The seam between windows and GDI.
//
// Every window's client area is a retained image, shown on the window's widget by the GUI thread.
// GDI draws either on that image (GetDC, from any thread, holding the surface's mutex) or on the
// painter that WM_PAINT hands out (BeginPaint, GUI thread). Windows own the widgets and the
// surfaces; GDI owns HDCs.
#pragma once

#include "windows.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <mutex>

class QPainter;
class QWidget;

VELM_DECLARE_HANDLE(HDC);

namespace velm::ui {

// The retained image of one window's client area: QImage::Format_RGB32, client-sized.
class WindowSurface {
public:
    virtual ~WindowSurface() = default;

    // Guards image(): hold it while drawing on or reading the image. Never held while a window
    // procedure runs, except around WM_ERASEBKGND and WM_PAINT on the GUI thread.
    std::mutex& mutex() { return mutex_; }
    QImage& image() { return image_; }

    // Any thread, mutex not held: the GUI thread shows `rect` (client coordinates) of the image on
    // screen later, without sending WM_PAINT.
    virtual void changed(const QRect& rect) = 0;

private:
    std::mutex mutex_;
    QImage image_;
};

// --- Windows side ---

// The surface of a window, from any thread; null for a stale or message-only HWND.
VELM_API std::shared_ptr<WindowSurface> surface_of(HWND hwnd);
// The widget behind a window; null for a stale or message-only HWND. GUI thread only.
VELM_API QWidget* widget_of(HWND hwnd);
// The window a widget stands for, or null.
VELM_API HWND hwnd_of(const QWidget* widget);

// --- GDI side ---

// An HDC drawing through `painter`, which stays active until release_painter_dc. Device
// coordinates are the painter's; its clip, if any, is the DC's clip region. BeginPaint uses it
// for the painter on a window's surface. GDI state selected into the DC is dropped on release.
VELM_API HDC create_painter_dc(QPainter* painter);
VELM_API void release_painter_dc(HDC hdc);

} // namespace velm::ui

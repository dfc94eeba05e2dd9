/* A small GDI+: a session, graphics on an HDC, solid brushes, pixel-sized fonts, and strings
 * drawn and measured. Text goes through the same painter as the HDC's own text calls. */
#pragma once

#include "wingdi.h"

#ifdef __cplusplus

namespace Gdiplus {

typedef float REAL;
typedef DWORD ARGB;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    NotImplemented = 6,
    FontFamilyNotFound = 14,
    GdiplusNotInitialized = 18,
};

enum Unit { UnitWorld, UnitDisplay, UnitPixel, UnitPoint, UnitInch, UnitDocument, UnitMillimeter };

enum FontStyle {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

struct GdiplusStartupInput {
    UINT32 GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

/* Sessions nest; graphics and fonts made outside one report GdiplusNotInitialized. */
VELM_API Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                                      GdiplusStartupOutput* output);
VELM_API void WINAPI GdiplusShutdown(ULONG_PTR token);

class Color {
public:
    Color() : argb_(0xFF000000u) {}
    Color(BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(255, r, g, b)) {}
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(a, r, g, b)) {}
    explicit Color(ARGB argb) : argb_(argb) {}
    ARGB GetValue() const { return argb_; }
    BYTE GetA() const { return BYTE(argb_ >> 24); }
    BYTE GetR() const { return BYTE(argb_ >> 16); }
    BYTE GetG() const { return BYTE(argb_ >> 8); }
    BYTE GetB() const { return BYTE(argb_); }
    static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
        return ARGB(a) << 24 | ARGB(r) << 16 | ARGB(g) << 8 | ARGB(b);
    }

private:
    ARGB argb_;
};

struct PointF {
    PointF() : X(0), Y(0) {}
    PointF(REAL x, REAL y) : X(x), Y(y) {}
    REAL X, Y;
};

struct RectF {
    RectF() : X(0), Y(0), Width(0), Height(0) {}
    RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
    REAL X, Y, Width, Height;
};

class GpGraphics;
class GpFont;
class GpBrush;
class GpStringFormat;

class VELM_API Brush {
public:
    virtual ~Brush();
    Status GetLastStatus() const { return status_; }
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

protected:
    Brush() = default;
    GpBrush* native_ = nullptr;
    Status status_ = Ok;
    friend class Graphics;
};

class VELM_API SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& color);
    Status GetColor(Color* color) const;
};

class VELM_API Font {
public:
    /* The face's fonts, else DejaVu Sans; emSize in `unit` (pixels or points at 96 DPI). */
    Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    Status GetLastStatus() const { return status_; }
    const GpFont* native() const { return native_; }

private:
    GpFont* native_ = nullptr;
    Status status_ = Ok;
};

/* Only the default layout: text from the top left, wrapped at the layout rectangle's width. */
class StringFormat {
public:
    const GpStringFormat* native() const { return nullptr; }
};

class VELM_API Graphics {
public:
    explicit Graphics(HDC hdc);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    Status GetLastStatus() const { return status_; }
    GpGraphics* native() const { return native_; }

    /* length -1: up to the terminating zero. */
    Status DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                      const StringFormat* stringFormat, const Brush* brush);
    Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                      const Brush* brush);
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                         RectF* boundingBox) const;

private:
    GpGraphics* native_ = nullptr;
    Status status_ = Ok;
};

/* The box the string takes laid out in `layoutRect` (a zero width or height: unbounded). */
VELM_API Status WINAPI GdipMeasureString(GpGraphics* graphics, const WCHAR* string, INT length,
                                         const GpFont* font, const RectF* layoutRect,
                                         const GpStringFormat* stringFormat, RectF* boundingBox,
                                         INT* codepointsFitted, INT* linesFilled);
VELM_API Status WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
VELM_API Status WINAPI GdipDeleteGraphics(GpGraphics* graphics);

} // namespace Gdiplus

#endif

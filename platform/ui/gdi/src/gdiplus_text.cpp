// GDI+ graphics, brushes and fonts, and strings drawn and measured through the DC's painter.
#include "gdiplus_objects.h"
#include "objects.h"
#include "text_paint.h"

#include "velm/win32/text.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

using namespace velm;
using namespace velm::ui::gdi;

namespace {

// A negative length means the string runs to its terminator.
QString text_of(const WCHAR* string, INT length) {
    return QString::fromUtf16(string, length < 0 ? qsizetype(win32::wlen(string)) : length);
}

// The layout box in pixels; a zero width or height is unbounded.
QRect layout_of(const Gdiplus::RectF& r) {
    // Large enough that text does not reach it, yet far enough below the int limit that adding an
    // ordinary X or Y does not overflow.
    constexpr int kUnbounded = 0x3FFFFFF;
    return QRect(int(std::lround(r.X)), int(std::lround(r.Y)),
                 r.Width > 0 ? int(std::lround(r.Width)) : kUnbounded,
                 r.Height > 0 ? int(std::lround(r.Height)) : kUnbounded);
}

// Drawing and measuring share these flags, so both break lines at the same places. Mnemonics are
// not among them, so "&" is drawn literally.
constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

namespace Gdiplus {

// Frees what a derived class such as SolidBrush allocated; each brush owns its native object
// alone.
Brush::~Brush() {
    delete native_;
}

SolidBrush::SolidBrush(const Color& color) {
    native_ = new GpBrush{QColor(color.GetR(), color.GetG(), color.GetB(), color.GetA())};
}

Status SolidBrush::GetColor(Color* color) const {
    if (!color)
        return InvalidParameter;
    // QColor takes alpha last and Color takes it first, so the components change order here and in
    // the constructor.
    const QColor& c = native_->colour;
    *color = Color(BYTE(c.alpha()), BYTE(c.red()), BYTE(c.green()), BYTE(c.blue()));
    return Ok;
}

// A constructor cannot return a status, so a refusal is left in `status_` and no native font is
// made. DrawString checks native() for that reason.
Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit) {
    if (!gdiplus_started()) {
        status_ = GdiplusNotInitialized;
        return;
    }
    // Written as !(emSize > 0) so that NaN is refused along with zero and negative sizes.
    if (!familyName || !(emSize > 0) || (unit != UnitPixel && unit != UnitPoint)) {
        status_ = InvalidParameter;
        return;
    }
    QFont font(face_of(familyName));
    // Points are converted at 96 pixels per inch: 12 points give 12 * 96 / 72 = 16 pixels. The
    // size is then rounded and kept at 1 or more, since Qt does not accept a pixel size of 0.
    const REAL pixels = unit == UnitPoint ? emSize * 96 / 72 : emSize;
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setBold(style & FontStyleBold);
    font.setItalic(style & FontStyleItalic);
    font.setUnderline(style & FontStyleUnderline);
    font.setStrikeOut(style & FontStyleStrikeout);
    native_ = new GpFont{font};
}

Font::~Font() {
    delete native_;
}

// On failure `native_` is null and `status_` holds the reason, which the drawing and measuring
// methods then return.
Graphics::Graphics(HDC hdc) {
    status_ = GdipCreateFromHDC(hdc, &native_);
}

Graphics::~Graphics() {
    GdipDeleteGraphics(native_);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font,
                            const RectF& layoutRect, const StringFormat*, const Brush* brush) {
    if (!native_)
        return status_;
    if (!string || !font || !font->native() || !brush || !brush->native_)
        return InvalidParameter;
    // The graphics object keeps only the handle, so the DC is looked up on every call; one deleted
    // in the meantime gives InvalidParameter.
    auto dc = lookup<DeviceContext>(native_->dc);
    if (!dc)
        return InvalidParameter;
    const QString text = text_of(string, length);
    const QRect layout = layout_of(layoutRect);
    const QFont& qfont = font->native()->font;
    const QColor colour = brush->native_->colour;
    std::lock_guard guard(dc->lock);
    // Text is clipped to the layout box, so the changed area is the part of its bounds inside the
    // box. The intersection also keeps an unbounded box from reporting millions of pixels as
    // changed.
    const QRect bounds = QFontMetrics(qfont).boundingRect(layout, kFlags, text);
    dc->paint(
        [&](QPainter& painter) {
            painter.setClipRect(layout);
            prepare_text(painter, qfont, colour);
            painter.drawText(layout, kFlags, text);
        },
        bounds & layout);
    return Ok;
}

// A box of zero size is unbounded to layout_of, so text at a point is in practice neither wrapped
// nor clipped and breaks only at its own line breaks.
Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const Brush* brush) {
    return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font,
                               const RectF& layoutRect, RectF* boundingBox) const {
    if (!native_)
        return status_;
    // Checked here because font->native() is called on it below; the other pointers are left to
    // GdipMeasureString.
    if (!font)
        return InvalidParameter;
    return GdipMeasureString(native_, string, length, font->native(), &layoutRect, nullptr,
                             boundingBox, nullptr, nullptr);
}

// Measures from the font alone: `graphics` is only checked for null, so the DC is neither looked
// up nor locked.
Status WINAPI GdipMeasureString(GpGraphics* graphics, const WCHAR* string, INT length,
                                const GpFont* font, const RectF* layoutRect, const GpStringFormat*,
                                RectF* boundingBox, INT* codepointsFitted, INT* linesFilled) {
    if (!graphics || !string || !font || !layoutRect || !boundingBox)
        return InvalidParameter;
    const QString text = text_of(string, length);
    const QFontMetrics metrics(font->font);
    // Only the size of these bounds is returned; the box keeps the caller's unrounded X and Y.
    const QRect bounds = metrics.boundingRect(layout_of(*layoutRect), kFlags, text);
    *boundingBox = RectF(layoutRect->X, layoutRect->Y, REAL(bounds.width()), REAL(bounds.height()));
    if (codepointsFitted)
        *codepointsFitted = INT(text.size());
    // The inner max keeps the divisor above zero, and the outer one reports at least one line even
    // for empty text.
    if (linesFilled)
        *linesFilled = std::max(1, bounds.height() / std::max(1, metrics.lineSpacing()));
    return Ok;
}

// The output is cleared before the other checks, so a failed call leaves null there and not a
// stale pointer. The DC handle is borrowed, not owned.
Status WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
    if (!graphics)
        return InvalidParameter;
    *graphics = nullptr;
    if (!gdiplus_started())
        return GdiplusNotInitialized;
    if (!lookup<DeviceContext>(hdc))
        return InvalidParameter;
    *graphics = new GpGraphics{hdc};
    return Ok;
}

// Frees the wrapper only; the DC stays with whoever created it. Null is harmless and reported as
// InvalidParameter.
Status WINAPI GdipDeleteGraphics(GpGraphics* graphics) {
    delete graphics;
    return graphics ? Ok : InvalidParameter;
}

} // namespace Gdiplus

// Text laid out in a rectangle (DrawTextW) and measured (GetTextExtentPoint32W), with the DC's
// font, drawn the way TextOutW draws.
#include "objects.h"
#include "text_paint.h"

#include "velm/win32/text.h"

#include <QFontMetrics>
#include <QPainter>

using namespace velm;
using namespace velm::ui::gdi;

namespace {

// Clipping is the painter's, so Qt's own is always off.
int qt_flags(UINT format) {
    // Alignment bits are tested in a fixed order, so DT_CENTER wins when DT_RIGHT is set as well.
    int flags = Qt::TextDontClip;
    flags |= format & DT_CENTER  ? Qt::AlignHCenter
             : format & DT_RIGHT ? Qt::AlignRight
                                 : Qt::AlignLeft;
    // Vertical alignment counts only for single-line text. Multi-line text starts at the top
    // whatever DT_VCENTER or DT_BOTTOM say, and DT_WORDBREAK has no effect together with
    // DT_SINGLELINE.
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        flags |= format & DT_VCENTER  ? Qt::AlignVCenter
                 : format & DT_BOTTOM ? Qt::AlignBottom
                                      : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    // With this flag Qt swallows an "&" and underlines the character after it; under DT_NOPREFIX
    // ampersands are drawn as they stand.
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    return flags;
}

// Each line cut to the width with "..." at its end.
QString elided(const QString& text, const QFontMetrics& metrics, int width, int flags) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width, flags);
    return lines.join(QLatin1Char('\n'));
}

// A negative count means the text runs to its terminator. CR LF pairs become one "\n", the break
// that elided() splits on.
QString text_of(LPCWSTR text, int count) {
    if (count < 0)
        count = int(win32::wlen(text));
    QString s = QString::fromUtf16(text, count);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

} // namespace

int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    auto dc = lookup<DeviceContext>(hdc);
    // Null text is accepted only with a count of 0 and is then laid out as an empty string.
    if (!dc || !lprc || (!lpchText && cchText != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    QString text = lpchText ? text_of(lpchText, cchText) : QString();
    const int flags = qt_flags(format);
    const QRect rect(lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top);
    std::lock_guard guard(dc->lock);
    const QFont font = dc->font->font;
    const QFontMetrics metrics(font);
    // Measuring only: the rectangle is resized from its left top corner and nothing is drawn.
    // Without wrapping the width is practically unlimited, so the text alone decides it.
    // Horizontal alignment is masked out because it would only move the box across that huge
    // width, and just the size is used.
    if (format & DT_CALCRECT) {
        const int width = flags & Qt::TextWordWrap ? std::max(rect.width(), 1) : 0x3FFFFFFF;
        const QRect bounds =
            metrics.boundingRect(QRect(rect.left(), rect.top(), width, 0x3FFFFFFF),
                                 flags & ~(Qt::AlignHCenter | Qt::AlignRight), text);
        lprc->right = lprc->left + bounds.width();
        lprc->bottom = lprc->top + bounds.height();
        return bounds.height();
    }
    // Lines are cut before layout, when the breaks of wrapped text are not known yet, so wrapped
    // text is left whole.
    if ((format & DT_END_ELLIPSIS) && !(flags & Qt::TextWordWrap))
        text = elided(text, metrics, rect.width(), flags);
    const QRect bounds = metrics.boundingRect(rect, flags, text);
    const bool opaque = dc->background_mode == OPAQUE;
    const QColor background = colour_of(dc->background_colour);
    const QColor colour = colour_of(dc->text_colour);
    dc->paint(
        [&](QPainter& painter) {
            if (!(format & DT_NOCLIP))
                painter.setClipRect(rect);
            // The background covers the text's bounds, not the whole rectangle, and has to be
            // filled before the text goes on top.
            if (opaque)
                painter.fillRect(bounds, background);
            prepare_text(painter, font, colour);
            painter.drawText(rect, flags, text);
        },
        format & DT_NOCLIP ? bounds | rect : rect);
    // For centred or bottom text the result runs from the rectangle's top to the text's bottom.
    // With top 10, height 40 and centred text 16 high, the text covers rows 22 to 37, so the
    // result is 37 + 1 - 10 = 28.
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
        return bounds.bottom() + 1 - rect.top();
    return bounds.height();
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    auto dc = lookup<DeviceContext>(hdc);
    if (!dc || !psizl || c < 0 || (!lpString && c > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The text is measured as one run: ampersands count as characters and line breaks add no
    // height. The height is the font's own, so it is the same for an empty string.
    const QString text = QString::fromUtf16(lpString, c);
    std::lock_guard guard(dc->lock);
    const QFontMetrics metrics(dc->font->font);
    psizl->cx = metrics.horizontalAdvance(text);
    psizl->cy = metrics.height();
    return TRUE;
}

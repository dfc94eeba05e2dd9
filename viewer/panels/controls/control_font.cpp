/*
 * Asks GDI for a light sans-serif font; the positive height 9 means cell height, not character
 * height.
 */
#include "control_font.h"

namespace ql {

BOOL CreateControlFont(CFont& font) {
    constexpr BYTE kDraftQuality = 1;
    constexpr BYTE kSwiss = 0x20;
    constexpr BYTE kDefaultCharset = 1;
    return font.CreateFont(9, 0, 0, 0, 300, FALSE, FALSE, FALSE, kDefaultCharset, 0, 0,
                           kDraftQuality, kSwiss, u"MS Sans Serif");
}

} // namespace ql

// Simple Unicode case mapping for WCHAR, from the C library's UTF-8 locale tables.
#include "velm_crt.h"

#include <locale.h>
#include <wctype.h>

namespace {

locale_t unicode_locale() {
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

bool is_surrogate(WCHAR c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Keeps the character when its mapping would leave the basic plane.
WCHAR narrow_result(WCHAR c, wint_t mapped) {
    return mapped <= 0xFFFF ? static_cast<WCHAR>(mapped) : c;
}

} // namespace

WCHAR towupper(WCHAR c) {
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? static_cast<WCHAR>(c - 'a' + 'A') : c;
    return is_surrogate(c) ? c : narrow_result(c, towupper_l(c, unicode_locale()));
}

WCHAR towlower(WCHAR c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? static_cast<WCHAR>(c - 'A' + 'a') : c;
    return is_surrogate(c) ? c : narrow_result(c, towlower_l(c, unicode_locale()));
}

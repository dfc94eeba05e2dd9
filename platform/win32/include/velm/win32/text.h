// UTF-8 / UTF-16 conversion and WCHAR string helpers for the layer and the system code.
#pragma once

#include "velm_basetypes.h"

#include <string>
#include <string_view>

namespace velm::win32 {

// Invalid sequences become U+FFFD.
VELM_API std::string to_utf8(std::u16string_view text);
VELM_API std::u16string to_utf16(std::string_view text);

// Length of a NUL-terminated WCHAR string (0 for nullptr).
inline size_t wlen(const WCHAR* s) {
    size_t n = 0;
    if (s)
        while (s[n])
            ++n;
    return n;
}
inline std::u16string_view wview(const WCHAR* s) { return {s ? s : u"", wlen(s)}; }

} // namespace velm::win32

// Case-insensitive comparison of names as the registry and the file system use it.
#pragma once

namespace velm::win32 {

// Upper case for ASCII, Latin-1, Greek and Cyrillic letters; other characters are unchanged.
inline char16_t fold_case(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return char16_t(c - 0x20);
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return char16_t(c - 0x20);
    if (c >= 0x450 && c <= 0x45F)
        return char16_t(c - 0x50);
    return c;
}

} // namespace velm::win32

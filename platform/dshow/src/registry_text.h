// Registry paths and GUID texts of the device categories.
#pragma once

#include <objbase.h>

#include <string>

namespace velm::dshow {

inline std::u16string guid_text(REFGUID g) {
    WCHAR text[CHARS_IN_GUID];
    StringFromGUID2(g, text, CHARS_IN_GUID);
    return text;
}

// HKCR-relative key of a category's registered filters.
inline std::u16string category_key(REFCLSID category) {
    return u"CLSID\\" + guid_text(category) + u"\\Instance";
}

} // namespace velm::dshow

/*
 * Formats kernel-mode text by handing format string and arguments to the shared win32 formatter,
 * with counted_string as its hook for the counted-string conversions. The narrow and wide entry
 * points differ only in the width of their text.
 */
#include "format.h"

#include "velm/win32/format.h"

namespace velm::kernel {
namespace {

// %Z prints an ANSI_STRING, %wZ (or %lZ) a UNICODE_STRING, by their counted length; a NULL
// pointer prints "(null)".
std::optional<std::u16string> counted_string(char conversion, win32::SizePrefix size,
                                             va_list& args) {
    // Returning before va_arg leaves the argument unread for other conversions.
    if (conversion != 'Z')
        return std::nullopt;
    const void* p = va_arg(args, const void*);
    if (!p)
        return u"(null)";
    std::u16string units;
    if (size == win32::SizePrefix::Long) {
        auto* us = static_cast<const UNICODE_STRING*>(p);
        // Length counts bytes, so a Length of 10 yields 5 units, and no terminator is needed.
        if (us->Buffer)
            units.assign(us->Buffer, us->Length / sizeof(WCHAR));
    } else {
        auto* as = static_cast<const ANSI_STRING*>(p);
        // The unsigned cast keeps byte 0xE9 as U+00E9; sign extension would make it 0xFFE9.
        for (USHORT i = 0; as->Buffer && i < as->Length; i++)
            units.push_back(static_cast<unsigned char>(as->Buffer[i]));
    }
    return units;
}

} // namespace

std::string format_narrow(const char* format, va_list args) {
    return win32::vformat(format, args, counted_string);
}

std::u16string format_wide(const WCHAR* format, va_list args) {
    return win32::vformat(format, args, counted_string);
}

} // namespace velm::kernel

// The MSVC-dialect printf formatter behind the C runtime's formatting functions, for narrow
// (UTF-8) and wide (UTF-16) text. Also used by the kernel layer for its print functions.
#pragma once

#include "velm_basetypes.h"

#include <locale.h>
#include <optional>
#include <stdarg.h>
#include <string>

namespace velm::win32 {

// The size prefix of a printf or scanf conversion.
enum class SizePrefix { None, Char, Short, Long, LongLong, Pointer, LongDouble };

// A conversion a module adds to the dialect, as the kernel adds %Z and %wZ. It is asked about a
// conversion character the formatter does not know, once the flags, width, precision and size
// prefix are read; it takes its argument from args and returns its text as code units, each put
// as one character of the output, or nothing to leave the conversion unknown.
using ExtraConversion = std::optional<std::u16string> (*)(char conversion, SizePrefix size,
                                                          va_list& args);

// Formats into out, storing at most capacity characters and no terminator; returns the length
// of the whole text. In narrow formats %s is narrow and %S wide; in wide formats the reverse.
// %hs/%hc are always narrow, %ls/%ws/%lc/%wc always wide; %ld is 32-bit, %I64d/%lld 64-bit,
// %Id/%zu pointer-sized; %p prints 16 upper-case hex digits; %n prints nothing; a NULL string
// prints "(null)". An unknown conversion is copied as it stands.
VELM_API size_t vformat_to(char* out, size_t capacity, const char* format, va_list args);
VELM_API size_t vformat_to(WCHAR* out, size_t capacity, const WCHAR* format, va_list args);

// The same into a string of the needed size, with the conversions `extra` adds.
VELM_API std::string vformat(const char* format, va_list args, ExtraConversion extra = nullptr);
VELM_API std::u16string vformat(const WCHAR* format, va_list args, ExtraConversion extra = nullptr);

// Reads a size prefix (I64, I32, ll, hh, h, l, w, j, I, z, t, L) at p and moves past it:
// hh Char, h Short, l/w/I32 Long (32-bit), ll/I64/j LongLong, I/z/t Pointer, L LongDouble.
VELM_API SizePrefix read_size_prefix(const char*& p);
VELM_API SizePrefix read_size_prefix(const WCHAR*& p);

// The "C" locale, for number conversions that must not follow the process locale.
VELM_API locale_t c_locale();

} // namespace velm::win32

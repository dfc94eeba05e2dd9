/*
 * Formats one random printf conversion with random values in several ways and requires the results
 * to agree. A conversion is drawn first, then its values, and both become a narrow and a wide
 * format string. Each goes through the growing and the bounded user-mode formatter and the
 * kernel's, which must match up to the buffer's capacity. The narrow text is then held against the
 * wide one and, where the C standard settles the result, against the C library. All calls get
 * their arguments from one dispatcher, because a variadic call reads garbage when the type passed
 * is not the one the conversion takes.
 */
#include "printf_case.h"

#include "fuzz_check.h"

#include "ntstrsafe.h"
#include "velm/win32/format.h"
#include "velm/win32/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace velm::fuzz {
namespace {

constexpr int kFieldMax = 400; // widths and precisions
constexpr size_t kTextMax = 600;

// The C++ type a conversion takes from the argument list. Count is the int pointer of %n, and None
// stands for conversions that take no value.
enum class Arg { None, Int, LongLong, Pointer, Double, LongDouble, Text, Address, Count };

// What stands between the percent sign and the conversion letter, and the letter itself. With a
// star the number here stays -1, as it then comes from Values.
struct Conversion {
    std::string flags;
    bool width_star = false;
    bool precision_star = false;
    int width = -1; // -1: none
    int precision = -1;
    std::string size;
    char conversion = 'd';
};

// One set of values serves every formatter; integer is narrowed or turned into an address as the
// conversion needs.
struct Values {
    long long integer = 0;
    double real = 0;
    std::string text; // for %s and %c in either width
    bool null_text = false;
    int width = 0;
    int precision = 0;
};

// Printable form of a text for failure messages, cut to a readable length.
template <class C> std::string shown(const std::basic_string<C>& text) {
    std::string out;
    for (size_t i = 0; i < text.size() && i < 200; ++i) {
        // Going through the unsigned type keeps a negative char from being sign-extended: byte
        // 0xE9 prints as \xE9, not \xFFFFFFE9.
        const unsigned c = static_cast<std::make_unsigned_t<C>>(text[i]);
        char item[12];
        if (c >= 0x20 && c < 0x7F)
            std::snprintf(item, sizeof(item), "%c", static_cast<char>(c));
        else
            std::snprintf(item, sizeof(item), "\\x%X", c);
        out += item;
    }
    return "\"" + out + (text.size() > 200 ? "\"..." : "\"");
}

bool integer_conversion(char c) {
    return std::strchr("diuoxX", c) != nullptr;
}

Conversion read_conversion(FuzzedDataProvider& data) {
    static const char kConversions[] = "diuoxXcCsSpeEfFgGaAn%yk";
    Conversion s;
    // sizeof counts the terminator, so the last valid index is sizeof - 2, here 22 for 'k'. A zero
    // drawn by mistake would pass the strchr tests below, which also find the terminator.
    s.conversion = kConversions[data.ConsumeIntegralInRange<size_t>(0, sizeof(kConversions) - 2)];
    for (char flag : {'-', '+', ' ', '#', '0'})
        if (data.ConsumeBool())
            s.flags += flag;
    // The letters y and k are not printf conversions, so they get no star, whose argument a
    // formatter might not take.
    const bool known = s.conversion != 'y' && s.conversion != 'k';
    s.width_star = known && data.ConsumeIntegralInRange(0, 3) == 0;
    s.precision_star = known && data.ConsumeIntegralInRange(0, 3) == 0;
    if (!s.width_star && data.ConsumeBool())
        s.width = data.ConsumeIntegralInRange(0, kFieldMax);
    if (!s.precision_star && data.ConsumeBool())
        s.precision = data.ConsumeIntegralInRange(0, kFieldMax);
    static const char* const kIntegerSizes[] = {"",    "hh", "h", "l", "ll", "I64",
                                                "I32", "I",  "z", "j", "t",  "w"};
    static const char* const kTextSizes[] = {"", "h", "l", "w"};
    static const char* const kRealSizes[] = {"", "l", "L"};
    if (integer_conversion(s.conversion))
        s.size =
            kIntegerSizes[data.ConsumeIntegralInRange<size_t>(0, std::size(kIntegerSizes) - 1)];
    else if (std::strchr("cCsS", s.conversion))
        s.size = kTextSizes[data.ConsumeIntegralInRange<size_t>(0, std::size(kTextSizes) - 1)];
    else if (std::strchr("eEfFgGaA", s.conversion))
        s.size = kRealSizes[data.ConsumeIntegralInRange<size_t>(0, std::size(kRealSizes) - 1)];
    return s;
}

Arg arg_of(const Conversion& s) {
    const char c = s.conversion;
    if (integer_conversion(c)) {
        if (s.size == "ll" || s.size == "I64" || s.size == "j")
            return Arg::LongLong;
        if (s.size == "I" || s.size == "z" || s.size == "t")
            return Arg::Pointer;
        // Sizes hh and h are promoted to int in a variadic call, and l belongs here because a
        // Windows long has 32 bits.
        return Arg::Int;
    }
    if (c == 'c' || c == 'C')
        return Arg::Int;
    if (c == 's' || c == 'S')
        return Arg::Text;
    if (c == 'p')
        return Arg::Address;
    if (c == 'n')
        return Arg::Count;
    // An l before a real changes nothing; only L asks for a long double.
    if (std::strchr("eEfFgGaA", c))
        return s.size == "L" ? Arg::LongDouble : Arg::Double;
    return Arg::None;
}

template <class C>
std::basic_string<C> format_of(const Conversion& s, const std::string& before,
                               const std::string& after) {
    // Flags "-0", a star width, precision 5, size "ll" and 'x' between "a" and "b" give
    // "a%-0*.5llxb".
    std::string f = before + "%" + s.flags;
    if (s.width_star)
        f += '*';
    else if (s.width >= 0)
        f += std::to_string(s.width);
    if (s.precision_star)
        f += ".*";
    else if (s.precision >= 0)
        f += "." + std::to_string(s.precision);
    f += s.size;
    f += s.conversion;
    f += after;
    if constexpr (sizeof(C) == 1)
        return f;
    else
        return win32::to_utf16(f);
}

// Whether a %s/%c argument is wide text in a format of character type C.
template <class C> bool wide_text(const Conversion& s) {
    if (s.size == "h")
        return false;
    if (s.size == "l" || s.size == "w")
        return true;
    const bool upper = s.conversion == 'S' || s.conversion == 'C';
    // In the Windows dialect a plain %s follows the format's own width and %S takes the opposite
    // one: %s is narrow in a narrow format and wide in a wide one, %S the reverse.
    return (sizeof(C) == 2) != upper;
}

// Calls f with the star arguments and the value the conversion takes.
template <class C, class F> void with_arguments(const Conversion& s, const Values& v, F&& f) {
    // printf takes the star width first, then the star precision, then the value. Every branch is
    // compiled for every value type, so f has to be a generic callable.
    auto stars = [&](auto... value) {
        if (s.width_star && s.precision_star)
            f(v.width, v.precision, value...);
        else if (s.width_star)
            f(v.width, value...);
        else if (s.precision_star)
            f(v.precision, value...);
        else
            f(value...);
    };
    // Somewhere valid for %n to write to; the number is not read.
    static int count_target;
    // Lives until f has returned, so the pointer passed for wide text stays valid during the
    // formatting.
    const std::u16string wide = win32::to_utf16(v.text);
    switch (arg_of(s)) {
    case Arg::Int:
        return stars(static_cast<int>(v.integer));
    case Arg::LongLong:
        return stars(v.integer);
    case Arg::Pointer:
        return stars(static_cast<intptr_t>(v.integer));
    case Arg::Double:
        return stars(v.real);
    case Arg::LongDouble:
        return stars(static_cast<long double>(v.real));
    case Arg::Address:
        return stars(reinterpret_cast<void*>(static_cast<uintptr_t>(v.integer)));
    case Arg::Count:
        return stars(&count_target);
    case Arg::Text:
        if (wide_text<C>(s))
            return stars(v.null_text ? nullptr : wide.c_str());
        return stars(v.null_text ? nullptr : v.text.c_str());
    case Arg::None:
        return stars();
    }
}

template <class C> std::basic_string<C> grown(const C* format, ...) {
    va_list args;
    va_start(args, format);
    std::basic_string<C> text = win32::vformat(format, args);
    va_end(args);
    return text;
}

// Returns the formatter's count, which the caller expects to be the length of the whole text even
// when only capacity characters fit.
template <class C> size_t bounded(C* out, size_t capacity, const C* format, ...) {
    va_list args;
    va_start(args, format);
    size_t n = win32::vformat_to(out, capacity, format, args);
    va_end(args);
    return n;
}

// The user-mode formatter into a string and into a buffer of `capacity`, and the kernel's into
// a buffer of `capacity`; the bounded ones must hold the start of the whole text.
template <class C>
std::basic_string<C> format_all_ways(const Conversion& s, const Values& v,
                                     const std::basic_string<C>& format, size_t capacity) {
    // One character more than the capacity: for the bounded formatter a '#' that must survive, for
    // the kernel's the place of its terminator. With capacity 3 and the text "12345" the buffers
    // must end up as "123#" and "123" with a zero.
    std::basic_string<C> whole, bounded_out(capacity + 1, C('#')), kernel_out(capacity + 1, C(0));
    size_t bounded_length = 0;
    NTSTATUS kernel_status = 0;
    with_arguments<C>(s, v, [&](auto... args) {
        whole = grown<C>(format.c_str(), args...);
        bounded_length = bounded<C>(bounded_out.data(), capacity, format.c_str(), args...);
        // The kernel functions take the buffer size in bytes, terminator included, hence the
        // factor for wide characters.
        if constexpr (sizeof(C) == 1)
            kernel_status =
                RtlStringCbPrintfA(kernel_out.data(), capacity + 1, format.c_str(), args...);
        else
            kernel_status = RtlStringCbPrintfW(kernel_out.data(), (capacity + 1) * sizeof(C),
                                               format.c_str(), args...);
    });
    require(bounded_length == whole.size(), "the bounded formatter counted another length");
    const size_t kept = std::min(capacity, whole.size());
    require(bounded_out.compare(0, kept, whole, 0, kept) == 0 && bounded_out[capacity] == C('#'),
            "the bounded formatter wrote other text or past its buffer");
    require(kernel_out.compare(0, kept, whole, 0, kept) == 0 && kernel_out[kept] == C(0),
            "the kernel's formatter disagrees with the user-mode one on " + shown(format) + ": " +
                shown(kernel_out.substr(0, kept + 1)) + " against " + shown(whole.substr(0, kept)));
    // A text of exactly capacity characters still fits, as the terminator has its own place; one
    // more must be reported as a failure.
    require(NT_SUCCESS(kernel_status) == (whole.size() <= capacity),
            "the kernel's formatter reported a cut wrongly");
    return whole;
}

// The conversions whose text the C standard fixes and the C library gives.
bool c_library_defines(const Conversion& s, const Values& v) {
    // The size l is left out because the value is passed as an int, while the C library may read a
    // longer long.
    const bool plain_size = s.size.empty() || s.size == "hh" || s.size == "h" || s.size == "ll";
    // The standard gives '#' no meaning for d, i and u, so only o, x and X are compared with it.
    if (integer_conversion(s.conversion))
        return plain_size &&
               (s.flags.find('#') == std::string::npos || std::strchr("oxX", s.conversion));
    if (s.conversion == 's')
        return s.size.empty() && !v.null_text && s.flags.find_first_of("#0") == std::string::npos;
    return s.conversion == '%' && s.flags.empty() && s.width < 0 && s.precision < 0 &&
           !s.width_star && !s.precision_star;
}

std::string c_library(const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    // The counting pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    std::string text(static_cast<size_t>(std::max(n, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    va_end(args);
    return text;
}

std::string c_library_text(const Conversion& s, const Values& v, const std::string& format) {
    std::string text;
    with_arguments<char>(s, v, [&](auto... args) { text = c_library(format.c_str(), args...); });
    return text;
}

std::string literal_text(FuzzedDataProvider& data) {
    std::string text = data.ConsumeRandomLengthString(40);
    // A second percent sign would start another conversion, reading arguments that were never
    // passed.
    std::replace(text.begin(), text.end(), '%', '_');
    return text;
}

bool ascii(const std::string& text) {
    // Turns down zero bytes as well; where char is signed, bytes from 0x80 up are negative and
    // fail too.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0; });
}

} // namespace

void run_printf_case(FuzzedDataProvider& data) {
    const Conversion spec = read_conversion(data);
    Values v;
    v.integer = data.ConsumeIntegral<long long>();
    v.real = data.ConsumeFloatingPoint<double>();
    // A negative star width means left-justified with its absolute value, and a negative star
    // precision counts as none given.
    v.width = data.ConsumeIntegralInRange(-kFieldMax, kFieldMax);
    v.precision = data.ConsumeIntegralInRange(-kFieldMax, kFieldMax);
    v.null_text = data.ConsumeIntegralInRange(0, 15) == 0;
    v.text = data.ConsumeRandomLengthString(kTextMax);
    const std::string before = literal_text(data);
    const std::string after = literal_text(data);
    // Ranges from no room at all to 800 characters, so texts both fit and get cut.
    const size_t capacity = data.ConsumeIntegralInRange<size_t>(0, 2 * kFieldMax);

    const std::string format = format_of<char>(spec, before, after);
    const std::string narrow = format_all_ways<char>(spec, v, format, capacity);
    const std::u16string wide =
        format_all_ways<char16_t>(spec, v, format_of<char16_t>(spec, before, after), capacity);
    // A %c prints the random integer, which need not be an ASCII character and so may differ
    // between the widths.
    if (ascii(v.text) && ascii(before) && ascii(after) && spec.conversion != 'c' &&
        spec.conversion != 'C')
        require(wide == win32::to_utf16(narrow), "wide and narrow formatting disagree on " +
                                                     shown(format) + ": " + shown(wide) +
                                                     " against " + shown(narrow));
    if (c_library_defines(spec, v) && ascii(v.text))
        require(narrow == c_library_text(spec, v, format),
                "the formatter disagrees with the C library on " + shown(format) + ": " +
                    shown(narrow) + " against " + shown(c_library_text(spec, v, format)));
}

} // namespace velm::fuzz

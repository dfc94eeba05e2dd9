/*
 * Formats printf-style text with Microsoft size prefixes, for narrow and UTF-16 output alike. The
 * vformat_to and vformat entry points wrap their destination in a Sink and call run, which copies
 * plain text and parses each % specification into a Spec. format_one then takes the value from
 * Args and lays it out. Arguments must be taken in exact order, with width and precision before
 * the value, since one wrong type misplaces all that follow. Specifications that neither the
 * built-in set nor the extra hook knows are copied unchanged.
 */
#include "velm/win32/format.h"
#include "velm/win32/text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace velm::win32 {

locale_t c_locale() {
    // Created once, on first use, and kept for the life of the process; format_float relies on it
    // for a '.' decimal point.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

namespace {

// Collects output into a fixed buffer (counting what does not fit) or a growing string.
template <class C> class Sink {
public:
    // A null buffer gets capacity 0, so the sink then only counts.
    Sink(C* out, size_t capacity) : out_(out), capacity_(out ? capacity : 0) {}
    explicit Sink(std::basic_string<C>* grow) : grow_(grow) {}

    void put(C c) {
        if (grow_)
            grow_->push_back(c);
        else if (length_ < capacity_)
            out_[length_] = c;
        // Grows even when nothing was stored, so length() is the size the full output needs. The
        // sink adds no terminator.
        ++length_;
    }
    void put(std::basic_string_view<C> text) {
        for (C c : text)
            put(c);
    }
    // Counts without writing what does not fit, so a huge width costs nothing.
    void fill(C c, size_t count) {
        if (grow_) {
            grow_->append(count, c);
        } else if (length_ < capacity_) {
            std::fill_n(out_ + length_, std::min(count, capacity_ - length_), c);
        }
        length_ += count;
    }
    // Narrow ASCII text (digits, float output) into either width.
    void put_ascii(std::string_view text) {
        for (char c : text)
            put(static_cast<C>(static_cast<unsigned char>(c)));
    }
    size_t length() const { return length_; }

private:
    C* out_ = nullptr;
    size_t capacity_ = 0;
    std::basic_string<C>* grow_ = nullptr;
    size_t length_ = 0;
};

// The argument list, copied so that helpers can take it by reference on every ABI.
class Args {
public:
    // Works on a copy, so the caller's own list is not advanced; the destructor's va_end pairs
    // with this va_copy.
    explicit Args(va_list args) { va_copy(args_, args); }
    ~Args() { va_end(args_); }
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;

    // T must be the type after default promotion: int for char and short, double for float.
    template <class T> T next() { return va_arg(args_, T); }
    va_list& list() { return args_; }

private:
    va_list args_;
};

using Size = SizePrefix;

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    // -1 means no precision was given, which differs from an explicit 0.
    int precision = -1;
    Size size = Size::None;
    char conversion = 0;
};

// Returns 0 when there are no digits, so "%.f" means precision 0. Clamping at each step keeps n
// small enough that the next multiplication cannot overflow.
template <class C> int read_number(const C*& p) {
    long long n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n > INT_MAX)
            n = INT_MAX;
        ++p;
    }
    return static_cast<int>(n);
}

// Accepts flags in any order and repeated. A leading 0 is taken here, so "%05d" gives the zero
// flag and width 5.
template <class C> void parse_flags(const C*& p, Spec& spec) {
    for (;; ++p) {
        switch (*p) {
        case '-':
            spec.left = true;
            break;
        case '+':
            spec.plus = true;
            break;
        case ' ':
            spec.space = true;
            break;
        case '#':
            spec.alternate = true;
            break;
        case '0':
            spec.zero = true;
            break;
        default:
            return;
        }
    }
}

template <class C> void parse_width(const C*& p, Spec& spec, Args& args) {
    if (*p == '*') {
        ++p;
        int w = args.next<int>();
        // A negative width argument means left alignment. INT_MIN has no positive counterpart in
        // int, so it becomes INT_MAX.
        if (w < 0) {
            spec.left = true;
            w = w == INT_MIN ? INT_MAX : -w;
        }
        spec.width = w;
    } else {
        spec.width = read_number(p);
    }
    if (*p != '.')
        return;
    ++p;
    if (*p == '*') {
        ++p;
        int prec = args.next<int>();
        // A negative precision argument counts as none given.
        spec.precision = prec < 0 ? -1 : prec;
    } else {
        spec.precision = read_number(p);
    }
}

// Reads one conversion specification after '%'; false when none is recognisable.
template <class C> bool parse_spec(const C*& p, Spec& spec, Args& args) {
    parse_flags(p, spec);
    parse_width(p, spec, args);
    spec.size = read_size_prefix(p);
    // On failure p stays at the terminator or non-ASCII character, and run decides whether to step
    // over it.
    if (*p == 0 || static_cast<unsigned>(*p) > 0x7F)
        return false;
    spec.conversion = static_cast<char>(*p++);
    return true;
}

// Text that does not depend on the output width.
template <class C>
void pad_and_put(Sink<C>& out, const Spec& spec, std::basic_string_view<C> body) {
    // Width counts output units: bytes in narrow text, UTF-16 units in wide text.
    size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > body.size()
                     ? static_cast<size_t>(spec.width) - body.size()
                     : 0;
    if (!spec.left)
        out.fill(' ', pad);
    out.put(body);
    if (spec.left)
        out.fill(' ', pad);
}

// Cuts narrow text to at most max bytes without splitting a UTF-8 sequence.
void cut(std::string& text, size_t max) {
    if (text.size() <= max)
        return;
    // text[n] is the first byte dropped; while it is a continuation byte, the cut moves back to
    // the start of its sequence. Cutting the bytes C3 A9 to 1 therefore leaves nothing.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    text.resize(n);
}

// Cuts wide text to at most max units without splitting a surrogate pair.
void cut(std::u16string& text, size_t max) {
    if (text.size() <= max)
        return;
    size_t n = max;
    // A high surrogate as the last unit kept would lose its partner, so it goes too.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
        --n;
    text.resize(n);
}

// The unnamed second parameter only selects the overload by output type.
std::string convert(std::u16string_view wide, char) {
    return to_utf8(wide);
}
std::u16string convert(std::string_view narrow, WCHAR) {
    return to_utf16(narrow);
}

template <class S> size_t bounded_length(const S* s, int precision) {
    size_t n = 0;
    // The precision is tested before s[n] is read, so a string with a precision need not be
    // terminated within that many units.
    while ((precision < 0 || n < static_cast<size_t>(precision)) && s[n])
        ++n;
    return n;
}

// Strings and characters of either width, converted to the output's width.
template <class C, class S> void put_text(Sink<C>& out, const Spec& spec, const S* s, size_t n) {
    if constexpr (std::is_same_v<C, S>) {
        pad_and_put<C>(out, spec, {s, n});
    } else {
        auto converted = convert(std::basic_string_view<S>(s, n), C{});
        // The first bound counted source units and conversion may lengthen the text, so the limit
        // is applied again. Two wide é under "%.3s" become 4 bytes and are cut to 2, one whole
        // character.
        if (spec.precision >= 0)
            cut(converted, static_cast<size_t>(spec.precision));
        pad_and_put<C>(out, spec, converted);
    }
}

template <class C, class S> void put_string(Sink<C>& out, const Spec& spec, const S* s) {
    if (!s) {
        static constexpr C kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
        // The placeholder obeys the precision as well: "%.3s" prints "(nu".
        put_text<C, C>(out, spec, kNull, bounded_length(kNull, spec.precision));
        return;
    }
    put_text(out, spec, s, bounded_length(s, spec.precision));
}

// Whether %s/%c (lower case) or %S/%C (upper case) takes wide text, by size prefix.
template <class C> bool wide_argument(const Spec& spec) {
    // An explicit size prefix overrides both the letter's case and the output width.
    if (spec.size == Size::Short)
        return false;
    if (spec.size == Size::Long)
        return true;
    bool native_wide = std::is_same_v<C, WCHAR>;
    bool upper = spec.conversion == 'S' || spec.conversion == 'C';
    // Lower case follows the format's own width and upper case takes the other one: %S in a narrow
    // format reads wide text.
    return native_wide != upper;
}

template <class C> void format_string(Sink<C>& out, const Spec& spec, Args& args) {
    if (wide_argument<C>(spec))
        put_string(out, spec, args.next<const WCHAR*>());
    else
        put_string(out, spec, args.next<const char*>());
}

template <class C> void format_char(Sink<C>& out, Spec spec, Args& args) {
    // Precision does not apply to characters; left in place, "%.0c" would cut a converted
    // character away.
    spec.precision = -1;
    if (wide_argument<C>(spec)) {
        WCHAR c = static_cast<WCHAR>(args.next<int>());
        put_text(out, spec, &c, 1);
    } else {
        char c = static_cast<char>(args.next<int>());
        put_text(out, spec, &c, 1);
    }
}

// Sign and magnitude are kept apart so that signed and unsigned values share one layout path.
struct Integer {
    unsigned long long magnitude = 0;
    bool negative = false;
};

Integer read_signed(const Spec& spec, Args& args) {
    long long v = 0;
    switch (spec.size) {
    case Size::Char:
        v = static_cast<signed char>(args.next<int>());
        break;
    case Size::Short:
        v = static_cast<short>(args.next<int>());
        break;
    case Size::LongLong:
    case Size::LongDouble:
        v = args.next<long long>();
        break;
    case Size::Pointer:
        v = args.next<intptr_t>();
        break;
    // Size::Long lands here too, because long is 32 bits on Windows even where the host's is 64.
    default:
        v = args.next<int>();
    }
    Integer n;
    n.negative = v < 0;
    // Negating in unsigned arithmetic also works for the smallest long long, whose magnitude does
    // not fit the signed type.
    n.magnitude = n.negative ? 0ULL - static_cast<unsigned long long>(v) : v;
    return n;
}

Integer read_unsigned(const Spec& spec, Args& args) {
    Integer n;
    switch (spec.size) {
    case Size::Char:
        // Arguments arrive as full ints and are narrowed here: 300 under "%hhu" prints 44.
        n.magnitude = static_cast<unsigned char>(args.next<unsigned>());
        break;
    case Size::Short:
        n.magnitude = static_cast<unsigned short>(args.next<unsigned>());
        break;
    case Size::LongLong:
    case Size::LongDouble:
        n.magnitude = args.next<unsigned long long>();
        break;
    case Size::Pointer:
        n.magnitude = args.next<uintptr_t>();
        break;
    default:
        n.magnitude = args.next<unsigned>();
    }
    return n;
}

std::string digits(unsigned long long v, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    // The body runs at least once, so zero yields "0" and not an empty string.
    do {
        text += set[v % base];
        v /= base;
    } while (v);
    std::reverse(text.begin(), text.end());
    return text;
}

// Lays a number out as [spaces] prefix [zeros] body [spaces] to the field width.
template <class C>
void put_number(Sink<C>& out, const Spec& spec, std::string_view prefix, size_t zeros,
                std::string_view body, bool zero_pad) {
    size_t total = prefix.size() + zeros + body.size();
    size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > total
                     ? static_cast<size_t>(spec.width) - total
                     : 0;
    if (!spec.left && !zero_pad)
        out.fill(' ', pad);
    out.put_ascii(prefix);
    // Zero padding belongs between prefix and body: -42 under "%06d" gives "-", three zeros and
    // "42". Callers must not combine zero_pad with left alignment, or the padding would be written
    // twice.
    out.fill('0', zeros + (zero_pad ? pad : 0));
    out.put_ascii(body);
    if (spec.left)
        out.fill(' ', pad);
}

template <class C> void put_integer(Sink<C>& out, const Spec& spec, Integer n, bool is_signed) {
    char conv = spec.conversion;
    unsigned base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : 10;
    // An explicit precision of 0 prints the value 0 as no digits at all.
    std::string body = spec.precision == 0 && n.magnitude == 0
                           ? std::string()
                           : digits(n.magnitude, base, conv == 'X' || conv == 'p');
    // Precision is the least number of digits: 42 under "%.5d" gets three zeros.
    size_t zeros = spec.precision > 0 && body.size() < static_cast<size_t>(spec.precision)
                       ? static_cast<size_t>(spec.precision) - body.size()
                       : 0;
    // The alternate octal form needs a leading 0, unless one is there already: 8 prints as 010,
    // and 0 under "%#.0o" still prints 0.
    if (conv == 'o' && spec.alternate && zeros == 0 && (body.empty() || body[0] != '0'))
        zeros = 1;

    std::string_view prefix;
    if (is_signed && n.negative)
        prefix = "-";
    else if (is_signed && spec.plus)
        prefix = "+";
    else if (is_signed && spec.space)
        prefix = " ";
    else if (spec.alternate && n.magnitude != 0 && (conv == 'x' || conv == 'X'))
        prefix = conv == 'x' ? "0x" : "0X";
    // Left alignment or an explicit precision cancels the zero flag.
    put_number(out, spec, prefix, zeros, body, spec.zero && !spec.left && spec.precision < 0);
}

template <class C> void format_pointer(Sink<C>& out, Spec spec, Args& args) {
    Integer n;
    n.magnitude = reinterpret_cast<uintptr_t>(args.next<void*>());
    // Pointers print at full size, two hex digits per byte, so a 64-bit 0x1234 gives twelve zeros
    // and then 1234, without 0x.
    spec.precision = static_cast<int>(sizeof(void*) * 2);
    spec.alternate = false;
    put_integer(out, spec, n, false);
}

// Digits beyond any double's exact decimal expansion; larger precisions are cut to this.
constexpr int kMaxFloatPrecision = 1100;

// Floating point through the C library's narrow formatter, in the "C" locale; the width is
// applied here so that it never sizes a buffer.
template <class C> void format_float(Sink<C>& out, const Spec& spec, Args& args) {
    // Rebuilds the specification without width, '-' and '0', which put_number handles.
    std::string fmt = "%";
    for (auto [on, flag] : {std::pair{spec.plus, '+'}, {spec.space, ' '}, {spec.alternate, '#'}})
        if (on)
            fmt += flag;
    fmt += ".*";
    bool is_long = spec.size == Size::LongDouble;
    if (is_long)
        fmt += 'L';
    fmt += spec.conversion;
    long double value = is_long ? args.next<long double>() : args.next<double>();
    // A missing precision stays -1, which snprintf treats as omitted and replaces with its
    // default.
    int precision = std::min(spec.precision, kMaxFloatPrecision);

    // uselocale affects just the calling thread; the previous locale must be restored before
    // returning.
    locale_t previous = uselocale(c_locale());
    auto print = [&](char* buf, size_t size) {
        return is_long
                   ? std::snprintf(buf, size, fmt.c_str(), precision, value)
                   : std::snprintf(buf, size, fmt.c_str(), precision, static_cast<double>(value));
    };
    std::string text(64, '\0');
    int n = print(text.data(), text.size());
    // snprintf returns the length needed without the terminator, so a result equal to the buffer
    // size was cut as well. 1e100 under "%f" needs 108 characters and takes the second pass.
    if (n >= static_cast<int>(text.size())) {
        text.resize(static_cast<size_t>(n) + 1);
        print(text.data(), text.size());
    }
    uselocale(previous);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);

    // Zeros go after the sign (and after 0x of %a).
    size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
    if (text.compare(sign, 2, "0x") == 0 || text.compare(sign, 2, "0X") == 0)
        sign += 2;
    std::string_view all(text);
    // Infinity and NaN are padded with spaces: "%05f" gives two spaces and "inf".
    bool finite = std::isfinite(value);
    put_number(out, spec, all.substr(0, sign), 0, all.substr(sign),
               spec.zero && !spec.left && finite);
}

template <class C> void format_one(Sink<C>& out, const Spec& spec, Args& args) {
    switch (spec.conversion) {
    case 'd':
    case 'i':
        put_integer(out, spec, read_signed(spec, args), true);
        break;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        put_integer(out, spec, read_unsigned(spec, args), false);
        break;
    case 'c':
    case 'C':
        format_char(out, spec, args);
        break;
    case 's':
    case 'S':
        format_string(out, spec, args);
        break;
    case 'p':
        format_pointer(out, spec, args);
        break;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        format_float(out, spec, args);
        break;
    // The argument is still consumed, so that later conversions read their own values.
    case 'n':
        // Refused: writing through the argument is a classic format-string attack.
        args.next<void*>();
        break;
    case '%':
        // Flags and width are ignored, but any '*' arguments have already been taken.
        out.put('%');
        break;
    }
}

// Keep this list in step with format_one, where a conversion without a case would print nothing.
// Zero is ruled out first because strchr would find the terminator.
bool known_conversion(char c) {
    return c && std::strchr("diuoxXcCsSpeEfFgGaAn%", c);
}

// Puts what an added conversion gives; false when it does not know the conversion either.
template <class C>
bool format_extra(Sink<C>& out, const Spec& spec, Args& args, ExtraConversion extra) {
    // The hook gets the live argument list, positioned after any width and precision arguments.
    const std::optional<std::u16string> units =
        extra ? extra(spec.conversion, spec.size, args.list()) : std::nullopt;
    if (!units)
        return false;
    for (char16_t unit : *units)
        out.put(static_cast<C>(unit));
    return true;
}

// Returns the length of the complete output, including what a fixed buffer could not hold; a null
// format gives 0.
template <class C>
size_t run(Sink<C>& out, const C* format, va_list list, ExtraConversion extra = nullptr) {
    if (!format)
        return 0;
    Args args(list);
    const C* p = format;
    while (*p) {
        if (*p != '%') {
            out.put(*p++);
            continue;
        }
        // Remembers the '%' so that an unknown specification can be copied whole: "%y" comes out
        // as "%y", and a lone '%' at the end as "%".
        const C* start = p++;
        Spec spec;
        bool parsed = parse_spec(p, spec, args);
        if (parsed && known_conversion(spec.conversion)) {
            format_one(out, spec, args);
            continue;
        }
        if (parsed && format_extra(out, spec, args, extra))
            continue;
        // Copy the unknown specification as it stands (with the character that ended it).
        if (!parsed && *p)
            ++p;
        out.put(std::basic_string_view<C>(start, static_cast<size_t>(p - start)));
    }
    return out.length();
}

// Stops at the first difference, so a format that ends early is not read past its terminator.
template <class C> bool starts(const C* p, const char* text) {
    for (; *text; ++p, ++text)
        if (*p != static_cast<C>(*text))
            return false;
    return true;
}

template <class C> SizePrefix read_prefix(const C*& p) {
    static constexpr std::pair<const char*, SizePrefix> kPrefixes[] = {
        {"I64", Size::LongLong}, {"I32", Size::Long},   {"ll", Size::LongLong},
        {"hh", Size::Char},      {"h", Size::Short},    {"l", Size::Long},
        {"w", Size::Long},       {"j", Size::LongLong}, {"I", Size::Pointer},
        {"z", Size::Pointer},    {"t", Size::Pointer},  {"L", Size::LongDouble}};
    // The first match wins, so longer prefixes must precede their own beginnings: I64 before I, ll
    // before l, hh before h.
    for (auto [text, size] : kPrefixes) {
        if (starts(p, text)) {
            p += std::strlen(text);
            return size;
        }
    }
    return Size::None;
}

} // namespace

SizePrefix read_size_prefix(const char*& p) {
    return read_prefix(p);
}
SizePrefix read_size_prefix(const WCHAR*& p) {
    return read_prefix(p);
}

size_t vformat_to(char* out, size_t capacity, const char* format, va_list args) {
    Sink<char> sink(out, capacity);
    // The result may exceed capacity, which tells the caller the output was cut; terminating the
    // buffer is left to the caller.
    return run(sink, format, args);
}

size_t vformat_to(WCHAR* out, size_t capacity, const WCHAR* format, va_list args) {
    Sink<WCHAR> sink(out, capacity);
    return run(sink, format, args);
}

std::string vformat(const char* format, va_list args, ExtraConversion extra) {
    std::string text;
    Sink<char> sink(&text);
    run(sink, format, args, extra);
    return text;
}

std::u16string vformat(const WCHAR* format, va_list args, ExtraConversion extra) {
    std::u16string text;
    Sink<WCHAR> sink(&text);
    run(sink, format, args, extra);
    return text;
}

} // namespace velm::win32

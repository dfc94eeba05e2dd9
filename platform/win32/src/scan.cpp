// swscanf: the scanf subset the system uses, on WCHAR.
#include "velm_crt.h"
#include "velm/win32/format.h"
#include "velm/win32/text.h"

#include <optional>
#include <string>
#include <string_view>

using velm::win32::SizePrefix;

namespace {

// Scans a WCHAR string under the control of a scanf format and writes the results through the
// caller's pointer arguments. run walks the format: white space skips input, a literal must match,
// and a conversion is parsed into a Field that convert hands to the reader for numbers, text or
// characters. A reader moves in_ past what it took and, when it stores, draws the next pointer
// from args_. These two cursors are shared by all readers, so a suppressed field must consume
// input without touching args_.
bool is_space(WCHAR c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

struct Field {
    bool suppress = false;
    size_t width = 0; // 0: no limit
    SizePrefix size = SizePrefix::None;
    WCHAR conversion = 0;
    std::u16string_view set; // %[...] without the brackets and the ^
    bool negated = false;
};

// Reads the set of %[...]; p is after '['. False when the closing ']' is missing.
bool parse_set(const WCHAR*& p, Field& field) {
    if (*p == '^') {
        field.negated = true;
        ++p;
    }
    const WCHAR* start = p;
    // A ']' in first place, after any '^', belongs to the set: %[]a] has the set "]a".
    if (*p == ']')
        ++p;
    while (*p && *p != ']')
        ++p;
    if (!*p)
        return false;
    // A view into the format, not a copy, so the format must outlive the Field.
    field.set = {start, static_cast<size_t>(p - start)};
    ++p;
    return true;
}

// Reads a conversion after '%'; false for a malformed or unknown one.
bool parse_field(const WCHAR*& p, Field& field) {
    if (*p == '*') {
        field.suppress = true;
        ++p;
    }
    while (*p >= '0' && *p <= '9')
        field.width = field.width * 10 + (*p++ - '0');
    field.size = velm::win32::read_size_prefix(p);
    field.conversion = *p;
    if (!*p)
        return false;
    ++p;
    if (field.conversion == '[')
        return parse_set(p, field);
    // Letters missing here, such as 'n' and 'p', end the scan. convert sends letters without a
    // case of their own to floating, so a new letter needs a case there too.
    return std::u16string_view(u"diuoxXeEfFgGaAscSC").find(field.conversion) !=
           std::u16string_view::npos;
}

// Reads x-y as an inclusive range only when a character follows the '-', so a '-' at either end of
// the set is literal. In "a-z-9" the range uses up three characters, which leaves '-' and '9' as
// single members.
bool in_set(const Field& field, WCHAR c) {
    const auto& set = field.set;
    bool found = false;
    for (size_t i = 0; i < set.size() && !found; ++i) {
        bool range = i + 2 < set.size() && set[i + 1] == '-';
        found = range ? (c >= set[i] && c <= set[i + 2]) : c == set[i];
        if (range)
            i += 2;
    }
    return found != field.negated;
}

// Whether a text conversion stores wide characters (in a wide function %s is wide, %S narrow).
bool stores_wide(const Field& field) {
    // A size prefix outranks the case of the letter: %hs is narrow and %lS is wide.
    if (field.size == SizePrefix::Short)
        return false;
    if (field.size == SizePrefix::Long)
        return true;
    return field.conversion != 'S' && field.conversion != 'C';
}

class Scanner {
public:
    // The caller's va_list stays where it was, and the copy needs its own va_end.
    Scanner(const WCHAR* input, va_list args) : in_(input) { va_copy(args_, args); }
    ~Scanner() { va_end(args_); }
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    int run(const WCHAR* format);

private:
    // Input that ends before any conversion has completed gives EOF, otherwise the count so far.
    // Suppressed conversions count here: "5" with "%*d%d" returns 0, not EOF.
    int input_failure() const { return conversions_ == 0 ? EOF : assigned_; }
    void skip_space() {
        while (is_space(*in_))
            ++in_;
    }
    // The field's characters, limited by its width, as a terminated string.
    std::u16string limited(const Field& field) const {
        // Needs a nonzero width; 0 would give an empty string instead of no limit.
        size_t n = 0;
        while (in_[n] && n < field.width)
            ++n;
        return std::u16string(in_, n);
    }
    bool convert(const Field& field);
    // Runs a wcstol-like parser on the field's text; nothing when it reads no number.
    template <class T, class Parse> std::optional<T> read_number(const Field& field, Parse parse);
    bool integer(const Field& field, int base, bool is_signed);
    bool floating(const Field& field);
    bool text(const Field& field);
    bool characters(const Field& field);
    // T must be exactly the type the caller's pointer has, since it sets how many bytes are
    // written. Each call uses up one argument.
    template <class T> void store(T value) { *va_arg(args_, T*) = value; }
    void store_text(const Field& field, std::u16string_view text, bool terminate);

    const WCHAR* in_;
    va_list args_;
    int assigned_ = 0;
    int conversions_ = 0;
};

// Stops at the first mismatch and keeps what was stored before it: "7;8" with "%d,%d" stores 7 and
// returns 1.
int Scanner::run(const WCHAR* f) {
    while (*f) {
        if (is_space(*f)) {
            skip_space();
            ++f;
            continue;
        }
        Field field;
        if (*f == '%' && f[1] != '%') {
            ++f;
            if (!parse_field(f, field))
                return assigned_;
            if (field.conversion != 'c' && field.conversion != '[')
                skip_space();
            // Tested after the skip above, so for %d an input of blanks alone has already ended.
            if (!*in_)
                return input_failure();
            if (!convert(field))
                return assigned_;
            ++conversions_;
            continue;
        }
        // A literal character, or "%%" which matches '%' after white space.
        if (*f == '%') {
            ++f;
            skip_space();
        }
        if (!*in_)
            return input_failure();
        if (*in_ != *f)
            return assigned_;
        ++in_;
        ++f;
    }
    return assigned_;
}

bool Scanner::convert(const Field& field) {
    switch (field.conversion) {
    case 'd':
        return integer(field, 10, true);
    case 'i':
        return integer(field, 0, true);
    case 'u':
        return integer(field, 10, false);
    case 'o':
        return integer(field, 8, false);
    case 'x':
    case 'X':
        return integer(field, 16, false);
    case 's':
    case 'S':
    case '[':
        return text(field);
    case 'c':
    case 'C':
        return characters(field);
    default:
        return floating(field);
    }
}

// The parser knows no width, so a limited field is parsed from a shortened copy, and the distance
// it read is then applied to in_. With %3d on "12345" the copy is "123", the distance is 3 and
// "45" remains.
template <class T, class Parse>
std::optional<T> Scanner::read_number(const Field& field, Parse parse) {
    std::u16string copy = field.width ? limited(field) : std::u16string();
    const WCHAR* src = field.width ? copy.c_str() : in_;
    WCHAR* end = nullptr;
    int saved = errno; // scanf leaves errno alone
    T value = parse(src, &end);
    errno = saved;
    if (end == src)
        return std::nullopt;
    in_ += end - src;
    return value;
}

// Both signs travel as 64 raw bits, and the cast at the store keeps the low ones: %hd on 65537
// stores 1. Base 0, used by %i, takes the base from the prefix, so "0x1F" gives 31 and "017" gives
// 15.
bool Scanner::integer(const Field& field, int base, bool is_signed) {
    auto bits = read_number<uint64_t>(field, [&](const WCHAR* s, WCHAR** end) {
        return is_signed ? static_cast<uint64_t>(_wcstoi64(s, end, base))
                         : _wcstoui64(s, end, base);
    });
    if (!bits)
        return false;
    if (field.suppress)
        return true;
    switch (field.size) {
    case SizePrefix::Char:
        store(static_cast<char>(*bits));
        break;
    case SizePrefix::Short:
        store(static_cast<short>(*bits));
        break;
    case SizePrefix::LongLong:
    case SizePrefix::LongDouble:
        store(static_cast<long long>(*bits));
        break;
    case SizePrefix::Pointer:
        store(static_cast<intptr_t>(*bits));
        break;
    // Long lands here too, as long has 32 bits on Windows.
    default:
        store(static_cast<int>(*bits));
    }
    ++assigned_;
    return true;
}

bool Scanner::floating(const Field& field) {
    auto value =
        read_number<double>(field, [](const WCHAR* s, WCHAR** end) { return wcstod(s, end); });
    if (!value)
        return false;
    if (field.suppress)
        return true;
    // Without a prefix the argument is a float*, so storing a double would write past it.
    if (field.size == SizePrefix::Long)
        store(*value);
    else if (field.size == SizePrefix::LongDouble)
        store(static_cast<long double>(*value));
    else
        store(static_cast<float>(*value));
    ++assigned_;
    return true;
}

void Scanner::store_text(const Field& field, std::u16string_view text, bool terminate) {
    if (stores_wide(field)) {
        auto* out = va_arg(args_, WCHAR*);
        text.copy(out, text.size());
        if (terminate)
            out[text.size()] = 0;
        return;
    }
    auto* out = va_arg(args_, char*);
    if (!terminate) {
        // %hc: one byte per character.
        for (size_t i = 0; i < text.size(); ++i)
            out[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
        return;
    }
    std::string narrow = velm::win32::to_utf8(text);
    // A width bounds the bytes stored, so a buffer sized by the width is never overrun.
    if (field.width && narrow.size() > field.width) {
        size_t n = field.width;
        // Backs up to the start of a UTF-8 sequence so that none is cut in half. Two 2-byte
        // characters under width 3 start at n = 3, a continuation byte, and step to n = 2, which
        // keeps the first character whole.
        while (n > 0 && (static_cast<unsigned char>(narrow[n]) & 0xC0) == 0x80)
            --n;
        narrow.resize(n);
    }
    narrow.copy(out, narrow.size());
    out[narrow.size()] = 0;
}

// Takes the longest run that fits the width and the set, or for %s the run up to white space. An
// empty run is a mismatch and stores nothing.
bool Scanner::text(const Field& field) {
    size_t n = 0;
    while (in_[n] && (field.width == 0 || n < field.width) &&
           (field.conversion == '[' ? in_set(field, in_[n]) : !is_space(in_[n])))
        ++n;
    if (n == 0)
        return false;
    if (!field.suppress) {
        store_text(field, {in_, n}, true);
        ++assigned_;
    }
    in_ += n;
    return true;
}

// Needs the full width: with fewer characters left it fails without storing or consuming any. The
// result gets no terminator.
bool Scanner::characters(const Field& field) {
    size_t want = field.width ? field.width : 1;
    size_t n = 0;
    while (n < want && in_[n])
        ++n;
    if (n < want)
        return false;
    if (!field.suppress) {
        store_text(field, {in_, n}, false);
        ++assigned_;
    }
    in_ += n;
    return true;
}

} // namespace

int vswscanf(const WCHAR* input, const WCHAR* format, va_list args) {
    if (!input || !format) {
        errno = EINVAL;
        return EOF;
    }
    Scanner scanner(input, args);
    return scanner.run(format);
}

int swscanf(const WCHAR* input, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vswscanf(input, format, args);
    va_end(args);
    return n;
}
